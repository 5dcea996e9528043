/*
 * Runs the build, wrap, unwrap, check, show and demo subcommands from their parsed arguments to an
 * exit status. Where a message is only read, the file is opened and its bytes adopted in place, so
 * the InputFile must outlive the Message; wrap loads the message instead, because it adds to it.
 * Build, wrap and demo all end in buildAndWrite, which opens the output before it builds and
 * commits it last. Showing walks the chain once, with a printer and a failure recorder listening
 * together. runReportingExceptions takes any such command and turns what it throws into a status.
 */
#include "commands.hpp"

#include <cstdint>
#include <iostream>
#include <new>
#include <system_error>

#include <kvoi/kvomsgbytes.hpp>

#include "chain.hpp"
#include "check.hpp"
#include "input_file.hpp"
#include "json_writer.hpp"
#include "msgfile.hpp"
#include "output_file.hpp"
#include "output.hpp"
#include "reasons.hpp"
#include "unwrap.hpp"

namespace kvomsg_tool {

namespace {

void printProblem(const char* command, const char* severity, const Problem& problem) {
  std::cerr << "kvomsg " << command << ": " << severity << problem.text;
  // Problems the tool found by itself carry no codes, and their line ends after the text.
  if (problem.codes.completionCode() != KVCC_OK) {
    std::cerr << ": " << describeCodes(problem.codes);
  }
  std::cerr << "\n";
}

// Keeps the failure that ends a reading.
class FailureNote : public ChainVisitor {
public:
  void descriptor(unsigned, const std::vector<ShownField>&) override {}
  void item(std::size_t, const ShownItem&) override {}
  // Called when the reading is over. With a null end, failed stays false and number stays 0, so
  // failed has to be tested before the other two are used.
  void finish(const ReadFailure* end, std::size_t at, unsigned) override {
    failed = end != nullptr;
    if (failed) {
      failure = *end;
      number = at;
    }
  }

  bool failed = false;
  ReadFailure failure;
  std::size_t number = 0;
};

// Hands everything to two visitors.
class Tee : public ChainVisitor {
public:
  // Keeps references only, so both visitors have to live as long as the Tee does.
  Tee(ChainVisitor& first, ChainVisitor& second) : first_(first), second_(second) {}
  void descriptor(unsigned dataLength, const std::vector<ShownField>& fields) override {
    first_.descriptor(dataLength, fields);
    second_.descriptor(dataLength, fields);
  }
  void item(std::size_t number, const ShownItem& item) override {
    first_.item(number, item);
    second_.item(number, item);
  }
  void finish(const ReadFailure* failure, std::size_t number, unsigned unreadBytes) override {
    first_.finish(failure, number, unreadBytes);
    second_.finish(failure, number, unreadBytes);
  }

private:
  ChainVisitor& first_;
  ChainVisitor& second_;
};

// Writes the message file: the message's bytes, the descriptor then the
// message data.
bool writeMessage(const KvoMsgBytes& bytes, OutputFile& file, std::string& why) {
  // A write that fails ends the expression, so commit is reached only with all the bytes handed
  // over.
  return file.write(bytes.bytes(), bytes.length(), why) && file.commit(why);
}

// Opens the output file; prints what went wrong and gives the exit status,
// or kSuccess when it is open.
int openOutput(const char* command, const std::string& path, OutputFile& file) {
  std::string why;
  // A terminal is refused as a usage error (2), while a system error leaves the switch and becomes
  // a file error (3).
  switch (file.open(path, why)) {
  case OutputFile::Result::Opened:
    return kSuccess;
  case OutputFile::Result::Terminal:
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kUsageError;
  case OutputFile::Result::SystemError:
    break;
  }
  std::cerr << "kvomsg " << command << ": " << why << "\n";
  return kFileError;
}

// Opens a message file to read; prints what went wrong and gives the exit
// status, or kSuccess when it is open.
int openMessageFile(const char* command, const std::string& path, InputFile& file) {
  std::string why;
  switch (file.open(path, kLongestMessageFile, why)) {
  case InputFile::Result::Opened:
    return kSuccess;
  case InputFile::Result::TooLarge:
    // The data limit is what remains of the file limit after the descriptor, so the two numbers
    // printed add up to the longest file.
    std::cerr << "kvomsg " << command << ": " << why << ", the longest message file (a "
              << kDescriptorLength << "-byte descriptor and "
              << kLongestMessageFile - kDescriptorLength << " bytes of data)\n";
    // The file could be read but is too long to be a message, hence 1 and not the 3 of a file
    // error.
    return kItemFailed;
  case InputFile::Result::SystemError:
    break;
  }
  std::cerr << "kvomsg " << command << ": " << why << "\n";
  return kFileError;
}

// The status for a failure that carries the codes: storage that could not be
// had is the tool's failure, not the message's.
int itemFailure(const KvoErr& codes) {
  // Reason 2071 gives 4 and any other reason 1. Call it only after a failure, since codes without
  // an error would give 1 as well.
  return codes.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
}

// Reads the message in the file's bytes in place: only to be read, and only
// while the file is open. Prints what went wrong and gives the exit status,
// or kSuccess.
int adoptFile(const char* command, const std::string& path, const InputFile& file,
              Message& message) {
  std::string why;
  if (adoptMessage(file.data(), file.size(), message, why)) {
    return kSuccess;
  }
  std::cerr << "kvomsg " << command << ": " << displayName(path) << ": " << why << "\n";
  // The message is passed as the codes: adoptMessage left its reason there.
  return itemFailure(message);
}

void printReadFailure(const char* command, const std::string& path, std::size_t number,
                      const ReadFailure& failure) {
  // The offset is relative to the data, so the descriptor's 364 bytes have to be added to find the
  // place in the file.
  std::cerr << "kvomsg " << command << ": " << displayName(path) << ": item " << number << " ("
            << failure.className() << ") at data offset " << failure.offset
            << " cannot be read: " << describeCodes(failure.codes) << "\n";
}

// Builds on the message as it is and writes its file; prints what went
// wrong.
int buildAndWrite(const char* command, const BuildRequest& request, const std::string& path,
                  Message& message) {
  // Opened before anything is built, so an unusable output path is reported first. The returns
  // between here and writeMessage drop the file without a commit.
  OutputFile file;
  const int opened = openOutput(command, path, file);
  if (opened != kSuccess) {
    return opened;
  }
  std::string why;
  Problem error;
  std::vector<Problem> warnings;
  const bool built = buildMessage(request, message, error, warnings);
  // Printed whether or not the build succeeded, and ahead of the error, which may follow from what
  // they say.
  for (const Problem& warning : warnings) {
    printProblem(command, "warning: ", warning);
  }
  if (!built) {
    printProblem(command, "", error);
    // Without codes the tool itself found the settings wrong.
    if (error.codes.completionCode() == KVCC_OK) {
      return kUsageError;
    }
    return error.codes.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
  }
  // Holds the complete message in memory before the output gets its first byte, so a message that
  // cannot be turned into bytes is never half written.
  KvoMsgBytes bytes;
  if (!bytes.write(message)) {
    std::cerr << "kvomsg " << command
              << ": the message's bytes cannot be made: " << describeCodes(bytes) << "\n";
    return bytes.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
  }
  if (!writeMessage(bytes, file, why)) {
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kFileError;
  }
  return kSuccess;
}

int showFile(const char* command, const std::string& path, bool json) {
  // Must stay declared before message: locals are destroyed in reverse order, and message reads
  // from this file's bytes.
  InputFile file;
  const int opened = openMessageFile(command, path, file);
  if (opened != kSuccess) {
    return opened;
  }
  Message message;
  const int adopted = adoptFile(command, path, file, message);
  if (adopted != kSuccess) {
    return adopted;
  }
  // Each part is printed as it is read, and the failure, if any, after them.
  FailureNote failure;
  const std::unique_ptr<ChainVisitor> printer =
      json ? makeJsonPrinter(std::cout) : makeTextPrinter(std::cout);
  // The printer is given first, so a part is printed before the recorder sees it. The recorder is
  // needed because the status depends on how the chain ended.
  Tee visitor(*printer, failure);
  readChain(message, visitor);
  // Brings out the items already read before the failure is written to the other stream.
  std::cout.flush();
  if (failure.failed) {
    printReadFailure(command, path, failure.number, failure.failure);
    return itemFailure(failure.failure.codes);
  }
  return kSuccess;
}

} // namespace

int buildCommand(const BuildRequest& request, const std::string& outputPath) {
  // The build starts from a new Message, where wrap hands over one that already holds data.
  Message message;
  return buildAndWrite("build", request, outputPath, message);
}

int wrapCommand(const std::string& path, const BuildRequest& request,
                const std::string& outputPath) {
  // Tested before any file is opened, so a wrap without headers touches neither its input nor its
  // output.
  if (request.headers.empty()) {
    std::cerr << "kvomsg wrap: no header to put in front: give one or more of --dlh, --rfh, "
                 "--tih, --hih and --wih\n";
    return kUsageError;
  }
  InputFile file;
  const int opened = openMessageFile("wrap", path, file);
  if (opened != kSuccess) {
    return opened;
  }
  // The headers go in front of the data, which needs a buffer that can grow.
  Message message;
  std::string why;
  // The input is loaded before buildAndWrite opens the output, so an input that is no message
  // never gets as far as the output path.
  if (!loadMessage(file.data(), file.size(), message, why)) {
    std::cerr << "kvomsg wrap: " << displayName(path) << ": " << why << "\n";
    return itemFailure(message);
  }
  return buildAndWrite("wrap", request, outputPath, message);
}

// Works in two passes. The first finds the new descriptor and where the remaining data starts,
// from which the output is written and committed; the second walks the headers again only to print
// them. A failure in the second pass therefore gives an error status although the output file is
// already complete.
int unwrapCommand(const std::string& path, const std::string& outputPath, bool all, bool json) {
  InputFile file;
  int status = openMessageFile("unwrap", path, file);
  if (status != kSuccess) {
    return status;
  }
  Message message;
  status = adoptFile("unwrap", path, file, message);
  if (status != kSuccess) {
    return status;
  }
  // Without a callback nothing is printed here, and the output is opened only after this pass has
  // succeeded.
  const UnwrapResult result = unwrapMessage(message, all);
  if (result.failed) {
    printReadFailure("unwrap", path, result.number, result.failure);
    return itemFailure(result.failure.codes);
  }
  // Unlike failed, which comes with an item number and codes, this case has only a text, so the
  // status is 1 without asking itemFailure.
  if (!result.problem.empty()) {
    std::cerr << "kvomsg unwrap: " << displayName(path) << ": " << result.problem << "\n";
    return kItemFailed;
  }
  OutputFile output;
  status = openOutput("unwrap", outputPath, output);
  if (status != kSuccess) {
    return status;
  }
  // With 222 bytes of data and an offset of 172, 50 bytes remain. An offset equal to the length
  // leaves 0, and only the descriptor is written.
  const unsigned dataLength = message.messageLength() - result.dataOffset;
  std::string why;
  // The descriptor comes from the result, not from the message that was read, and the data is
  // written straight from the input's bytes. The || chain stops at the first failure, so commit
  // runs only after both parts are written.
  if (!output.write(&result.descriptor, kDescriptorLength, why) ||
      (dataLength > 0 &&
       !output.write(message.bufferPointer() + result.dataOffset, dataLength, why)) ||
      !output.commit(why)) {
    std::cerr << "kvomsg unwrap: " << why << "\n";
    return kFileError;
  }
  // The headers are read again to be printed, one at a time, so that a long
  // chain is never held; the message file may itself be on standard output.
  std::ostream& out = outputPath == "-" ? std::cerr : std::cout;
  const std::unique_ptr<UnwrapPrinter> printer =
      json ? makeUnwrapJsonPrinter(out) : makeUnwrapTextPrinter(out);
  // Adopted anew from the same bytes, so the second pass starts from the beginning whatever the
  // first one left in message.
  Message again;
  status = adoptFile("unwrap", path, file, again);
  if (status != kSuccess) {
    return status;
  }
  const UnwrapResult printed =
      unwrapMessage(again, all, [&printer](std::size_t number, const ShownItem& header) {
        printer->header(number, header);
      });
  if (printed.failed) {
    // Only a value that could not be made can fail the second reading.
    printReadFailure("unwrap", path, printed.number, printed.failure);
    return itemFailure(printed.failure.codes);
  }
  // Reports the first pass's result, because that is what the output was written from.
  printer->finish(result, outputPath, dataLength);
  return kSuccess;
}

// A bad file does not stop the run: each target is checked and printed in turn, and the status is
// decided from the totals at the end.
int checkCommand(const std::vector<std::string>& paths, bool json) {
  std::size_t ok = 0;
  std::size_t damaged = 0;
  std::size_t unreadable = 0;
  bool outOfStorage = false;
  const std::vector<CheckTarget> targets = filesToCheck(paths);
  for (const CheckTarget& target : targets) {
    const std::string& path = target.path;
    CheckResult result;
    // A folder that could not be listed comes as a target with its reason filled in. It is not
    // opened as a file, but is printed and counted as unreadable like one.
    if (target.listingProblem.empty()) {
      result = checkMessageFile(path);
    } else {
      result.status = CheckResult::Status::Unreadable;
      result.problem = target.listingProblem;
    }
    if (json) {
      printCheckJson(path, result, std::cout);
    } else {
      printCheckLine(path, result, std::cout);
    }
    switch (result.status) {
    case CheckResult::Status::Ok:
      ++ok;
      break;
    case CheckResult::Status::Damaged:
      ++damaged;
      break;
    case CheckResult::Status::Unreadable:
      ++unreadable;
      break;
    }
    // Once set it stays set, so one file that met a lack of storage decides the status even if
    // later files are fine.
    outOfStorage = outOfStorage || result.outOfStorage;
  }
  const std::size_t files = ok + damaged + unreadable;
  if (json) {
    // The totals are one more object after those of the files, on a line of its own.
    JsonWriter summary(std::cout, true);
    summary.beginObject();
    summary.key("files");
    summary.integer(static_cast<std::int64_t>(files));
    summary.key("ok");
    summary.integer(static_cast<std::int64_t>(ok));
    summary.key("damaged");
    summary.integer(static_cast<std::int64_t>(damaged));
    summary.key("unreadable");
    summary.integer(static_cast<std::int64_t>(unreadable));
    summary.endObject();
    std::cout << "\n";
  } else {
    std::cout << files << (files == 1 ? " file: " : " files: ") << ok << " read to the end, "
              << damaged << " damaged, " << unreadable << " could not be read\n";
  }
  std::cout.flush();
  if (files == 0) {
    // Only folders were given, and they hold no files: nothing was checked,
    // which must not pass for every file being sound.
    std::cerr << "kvomsg check: no files to check: the folders given hold none\n";
    return kFileError;
  }
  // Tested from the highest status down: 2 damaged files and 1 unreadable give 3, and a lack of
  // storage on top of them gives 4.
  if (outOfStorage) {
    return kToolFailed;
  }
  if (unreadable > 0) {
    return kFileError;
  }
  return damaged > 0 ? kItemFailed : kSuccess;
}

int runReportingExceptions(const std::function<int()>& command, std::ostream& out,
                           std::ostream& err) {
  // The order of the handlers matters: bad_alloc and system_error derive from std::exception, so
  // after its handler they would never be reached. The handlers flush out first, so that what the
  // command had printed stands before the error.
  try {
    return command();
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "kvomsg: out of memory\n";
    return kToolFailed;
  } catch (const std::system_error& error) {
    out.flush();
    err << "kvomsg: " << error.what() << "\n";
    return kFileError;
  } catch (const std::exception& error) {
    out.flush();
    err << "kvomsg: internal error: " << error.what() << "\n";
  } catch (...) {
    out.flush();
    err << "kvomsg: internal error: an unknown exception\n";
  }
  // Reached only from the last two handlers, as the others return a status of their own.
  return kInternalError;
}

int showCommand(const std::string& path, bool json) { return showFile("show", path, json); }

int demoCommand(const std::string& outputPath) {
  // A copy, because without -o the name of the temporary file is put into it.
  std::string path = outputPath;
  std::string why;
  if (path == "-") {
    std::cerr << "kvomsg demo: -o takes a file name here: the demo shows the message on "
                 "standard output\n";
    return kUsageError;
  }
  // The temporary file is created only when no name was given, since && skips the call for a path
  // that is not empty.
  if (path.empty() && !createTemporaryFile("kvomsg-demo-", ".kvm", path, why)) {
    std::cerr << "kvomsg demo: " << why << "\n";
    return kFileError;
  }
  Message message;
  // The OutputFile lives inside this call and is gone when it returns, so showFile below reads a
  // file that is finished.
  const int status = buildAndWrite("demo", demoRequest(), path, message);
  if (status != kSuccess) {
    return status;
  }
  std::cout << "kvomsg demo: a string inside a reference message header inside a dead-letter\n"
               "header, written to "
            << path << "\n(\"kvomsg show " << path << "\" shows it again, with --json as JSON)\n\n"
            << std::flush;
  // Reads the message back from the file instead of printing the one in memory, so the demo goes
  // through the same steps as show.
  return showFile("demo", path, false);
}

// The headers are listed from the inside out: rfh goes in front of the text, then dlh in front of
// rfh, so a reader of the file meets dlh, rfh and the text. Swapping the two would contradict the
// description that demoCommand prints.
BuildRequest demoRequest() {
  BuildRequest request;
  request.descriptor = {
      {"putApplicationName", "kvomsg demo"},
      {"replyToQueueName", "DEMO.REPLY"},
      {"userId", "demo"},
  };
  request.hasData = true;
  request.data = {itemKindForOption("text"),
                  {{"text", "Hello from kvoi: the application data, read last."}}};
  request.headers = {
      {itemKindForOption("rfh"),
       {{"referenceType", "FILE"},
        {"sourceEnvironment", "host=alpha"},
        {"sourceName", "/outbox/report.txt"},
        {"destinationEnvironment", "host=beta"},
        {"destinationName", "/inbox/report.txt"}}},
      {itemKindForOption("dlh"),
       {{"destinationQueueName", "REPORTS.IN"},
        {"destinationQueueManagerName", "QM.BETA"},
        {"putApplicationName", "kvomsg demo"},
        {"putDate", "20261222"},
        {"putTime", "12000000"}}},
  };
  return request;
}

} // namespace kvomsg_tool

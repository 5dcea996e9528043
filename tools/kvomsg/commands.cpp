#include "commands.hpp"

#include <cstdint>
#include <iostream>

#include <kvoi/kvomsgbytes.hpp>

#include "chain.hpp"
#include "input_file.hpp"
#include "msgfile.hpp"
#include "output_file.hpp"
#include "output.hpp"
#include "reasons.hpp"

namespace kvomsg_tool {

namespace {

void printProblem(const char* command, const char* severity, const Problem& problem) {
  std::cerr << "kvomsg " << command << ": " << severity << problem.text;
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
  return file.write(bytes.bytes(), bytes.length(), why) && file.commit(why);
}

// Builds the message and writes its file; prints what went wrong.
int buildAndWrite(const char* command, const BuildRequest& request, const std::string& path) {
  OutputFile file;
  std::string why;
  switch (file.open(path, why)) {
  case OutputFile::Result::Opened:
    break;
  case OutputFile::Result::Terminal:
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kUsageError;
  case OutputFile::Result::SystemError:
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kFileError;
  }
  Message message;
  Problem error;
  std::vector<Problem> warnings;
  const bool built = buildMessage(request, message, error, warnings);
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
  KvoMsgBytes bytes;
  if (!bytes.write(message)) {
    std::cerr << "kvomsg " << command << ": the message's bytes cannot be made: "
              << describeCodes(bytes) << "\n";
    return bytes.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
  }
  if (!writeMessage(bytes, file, why)) {
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kFileError;
  }
  return kSuccess;
}

int showFile(const char* command, const std::string& path, bool json) {
  InputFile file;
  std::string why;
  switch (file.open(path, kLongestMessageFile, why)) {
  case InputFile::Result::Opened:
    break;
  case InputFile::Result::TooLarge:
    std::cerr << "kvomsg " << command << ": " << why << ", the longest message file (a "
              << kDescriptorLength << "-byte descriptor and "
              << kLongestMessageFile - kDescriptorLength << " bytes of data)\n";
    return kItemFailed;
  case InputFile::Result::SystemError:
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kFileError;
  }
  Message message;
  if (!adoptMessage(file.data(), file.size(), message, why)) {
    std::cerr << "kvomsg " << command << ": " << displayName(path) << ": " << why << "\n";
    return message.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
  }
  // Each part is printed as it is read, and the failure, if any, after them.
  FailureNote failure;
  const std::unique_ptr<ChainVisitor> printer =
      json ? makeJsonPrinter(std::cout) : makeTextPrinter(std::cout);
  Tee visitor(*printer, failure);
  readChain(message, visitor);
  std::cout.flush();
  if (failure.failed) {
    std::cerr << "kvomsg " << command << ": " << displayName(path) << ": item " << failure.number
              << " (" << failure.failure.className() << ") at data offset "
              << failure.failure.offset
              << " cannot be read: " << describeCodes(failure.failure.codes) << "\n";
    // Storage that could not be had is the tool's failure, not the message's.
    return failure.failure.codes.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
  }
  return kSuccess;
}

} // namespace

int buildCommand(const BuildRequest& request, const std::string& outputPath) {
  return buildAndWrite("build", request, outputPath);
}

int showCommand(const std::string& path, bool json) { return showFile("show", path, json); }

int demoCommand(const std::string& outputPath) {
  std::string path = outputPath;
  std::string why;
  if (path == "-") {
    std::cerr << "kvomsg demo: -o takes a file name here: the demo shows the message on "
                 "standard output\n";
    return kUsageError;
  }
  if (path.empty() && !createTemporaryFile("kvomsg-demo-", ".kvm", path, why)) {
    std::cerr << "kvomsg demo: " << why << "\n";
    return kFileError;
  }
  const int status = buildAndWrite("demo", demoRequest(), path);
  if (status != kSuccess) {
    return status;
  }
  std::cout << "kvomsg demo: a string inside a reference message header inside a dead-letter\n"
               "header, written to "
            << path << "\n(\"kvomsg show " << path << "\" shows it again, with --json as JSON)\n\n"
            << std::flush;
  return showFile("demo", path, false);
}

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

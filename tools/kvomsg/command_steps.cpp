/*
 * Carries out the stages of opening, building and showing message files, turning a failure into a
 * line on standard error and an exit status the caller can return as it is. Input goes through
 * openMessageFile and then adoptFile, which leaves the Message reading the InputFile's own bytes,
 * so the file must outlive the message. Output must be open before buildAndWrite, which commits it
 * only after the bytes are written. showFile joins the input steps to one walk of the chain that
 * feeds a printer and a failure recorder together.
 */
#include "command_steps.hpp"

#include <iostream>
#include <memory>

#include <kvoi/kvomsgbytes.hpp>

#include "check.hpp"
#include "json_output.hpp"
#include "msgfile.hpp"
#include "reasons.hpp"
#include "text_output.hpp"

namespace kvomsg_tool {

namespace {

void printProblem(const char* command, const char* severity, const Problem& problem) {
  std::cerr << "kvomsg " << command << ": " << severity << problem.text;
  // KVCC_OK means that no call left codes behind, so the text has to tell the problem alone.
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
  // A null end means the chain was read through. Otherwise the failure is copied, so that it can
  // still be reported once readChain has returned.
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
  // Both visitors are held by reference and must outlive the Tee. The first gets each part before
  // the second.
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
  // The && keeps a failed write from being committed.
  return file.write(bytes.bytes(), bytes.length(), why) && file.commit(why);
}

} // namespace

int openOutput(const char* command, const std::string& path, OutputFile& file) {
  std::string why;
  // Both failures print the same way but differ in status: a refused terminal counts as a wrong
  // command line (2), a system error as a file that cannot be written (3).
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

int openMessageFile(const char* command, const std::string& path, InputFile& file,
                    std::string* problem) {
  std::string why;
  // SystemError and NotRegular keep this status; the other failures replace it before the shared
  // print below.
  int status = kFileError;
  switch (file.open(path, kLongestMessageFile, why)) {
  case InputFile::Result::Opened:
    return kSuccess;
  case InputFile::Result::TooLarge:
    // The limit includes the descriptor, so its length is taken off to tell how much data fits.
    why += ", the longest message file (a " + std::to_string(kDescriptorLength) +
           "-byte descriptor and " + std::to_string(kLongestMessageFile - kDescriptorLength) +
           " bytes of data)";
    // Too many bytes is a fault of the message, not of reading it, which also makes showFile
    // report the file as damaged.
    status = kItemFailed;
    break;
  case InputFile::Result::OutOfMemory:
    status = kToolFailed;
    break;
  case InputFile::Result::Terminal:
    status = kUsageError;
    break;
  case InputFile::Result::SystemError:
  case InputFile::Result::NotRegular:
    break;
  }
  std::cerr << "kvomsg " << command << ": " << why << "\n";
  if (problem != nullptr) {
    *problem = why;
  }
  return status;
}

int adoptFile(const char* command, const std::string& path, const InputFile& file, Message& message,
              std::string* problem) {
  std::string why;
  if (adoptMessage(file.data(), file.size(), message, why)) {
    return kSuccess;
  }
  std::cerr << "kvomsg " << command << ": " << displayName(path) << ": " << why << "\n";
  if (problem != nullptr) {
    *problem = why;
  }
  // The codes that pick the status are those adoptMessage left in the message, so the same object
  // must be passed.
  return itemFailure(message);
}

int openAndAdopt(const char* command, const std::string& path, InputFile& file,
                 Message& message, std::string* problem) {
  const int status = openMessageFile(command, path, file, problem);
  // The bytes are looked at only once the file is open, and the status is that of the first step
  // that failed.
  return status != kSuccess ? status : adoptFile(command, path, file, message, problem);
}

void printReadFailure(const char* command, const std::string& path, std::size_t number,
                      const ReadFailure& failure) {
  // The offset counts from the start of the message data: data offset 172 is byte 536 of the file,
  // behind the 364-byte descriptor.
  std::cerr << "kvomsg " << command << ": " << displayName(path) << ": item " << number << " ("
            << failure.className() << ") at data offset " << failure.offset
            << " cannot be read: " << describeCodes(failure.codes) << "\n";
}

int buildAndWrite(const char* command, const BuildRequest& request, OutputFile& file,
                  Message& message) {
  std::string why;
  Problem error;
  std::vector<Problem> warnings;
  const bool built = buildMessage(request, message, error, warnings);
  // Warnings are printed before the outcome is looked at, so they appear even when the build
  // failed.
  for (const Problem& warning : warnings) {
    printProblem(command, "warning: ", warning);
  }
  if (!built) {
    printProblem(command, "", error);
    // Without codes the tool itself found the settings wrong.
    if (error.codes.completionCode() == KVCC_OK) {
      return kUsageError;
    }
    // Lack of storage says nothing about the message, so it gives 4 where another reason gives 1.
    return error.codes.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
  }
  // The whole message is turned into bytes before the first write, so a failure here leaves the
  // output without any of them.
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
  // Declared before message and so destroyed after it, since message reads from this file's bytes.
  InputFile file;
  std::string problem;
  Message message;
  if (const int status = openAndAdopt(command, path, file, message, &problem);
      status != kSuccess) {
    // Scripts get an object for every file, as check --json writes it for
    // a file that cannot be read or is no message.
    if (json) {
      CheckResult result;
      // A file that is too long or no message gives kItemFailed and so "damaged"; a refused
      // terminal, a system error or lack of memory gives "unreadable".
      result.status =
          status == kItemFailed ? CheckResult::Status::Damaged : CheckResult::Status::Unreadable;
      result.problem = problem;
      printCheckJson(path, result, std::cout);
    }
    return status;
  }
  // Each part is printed as it is read, and the failure, if any, after them.
  FailureNote failure;
  const std::unique_ptr<ChainVisitor> printer =
      json ? makeJsonPrinter(std::cout) : makeTextPrinter(std::cout);
  Tee visitor(*printer, failure);
  readChain(message, visitor);
  // Puts the items that could be read ahead of the failure line when both streams go to the same
  // place.
  std::cout.flush();
  if (failure.failed) {
    printReadFailure(command, path, failure.number, failure.failure);
    return itemFailure(failure.failure.codes);
  }
  return kSuccess;
}

} // namespace kvomsg_tool

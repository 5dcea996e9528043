#include "commands.hpp"

#include <iostream>

#include "chain.hpp"
#include "msgfile.hpp"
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

// Builds the message and writes its file; prints what went wrong.
int buildAndWrite(const char* command, const BuildRequest& request, const std::string& path) {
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
    return error.codes.completionCode() == KVCC_OK ? kUsageError : kItemFailed;
  }
  std::string why;
  if (!writeFile(path, messageFileBytes(message), why)) {
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kFileError;
  }
  return kSuccess;
}

int showFile(const char* command, const std::string& path, bool json) {
  std::vector<unsigned char> bytes;
  std::string why;
  if (!readFile(path, bytes, why)) {
    std::cerr << "kvomsg " << command << ": " << why << "\n";
    return kFileError;
  }
  Message message;
  if (!loadMessage(bytes.data(), bytes.size(), message, why)) {
    std::cerr << "kvomsg " << command << ": " << path << ": " << why << "\n";
    return kItemFailed;
  }
  const ChainReport report = readChain(message);
  if (json) {
    printJson(report, std::cout);
  } else {
    printText(report, std::cout);
  }
  if (report.failed) {
    std::cerr << "kvomsg " << command << ": " << path << ": item " << report.items.size() + 1
              << " (" << report.failure.className() << ") at data offset "
              << report.failure.offset
              << " cannot be read: " << describeCodes(report.failure.codes) << "\n";
    return kItemFailed;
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

/*
 * Assembles a message from a BuildRequest: descriptor settings first, then the application data,
 * then the headers. buildMessage leaves each item to the write method of its kind, except raw
 * bytes, which writeBytes wraps in a KvoBin. The first failure ends the build and nothing is
 * undone, so message keeps what was applied before it.
 */
#include "build.hpp"

#include <cstdint>

#include <kvoi/kvobin.hpp>

namespace kvomsg_tool {

namespace {

bool writeBytes(const BuildRequest& request, Message& message, Problem& error) {
  // The cast to unsigned below would cut a larger count: 4294967296 would become 0.
  if (request.dataByteCount > UINT32_MAX) {
    error.text = "the bytes are more than a byte string can hold";
    error.codes.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  KvoBin bytes(request.dataBytes, static_cast<unsigned>(request.dataByteCount));
  if (bytes.completionCode() == KVCC_FAILED) {
    error.text = "the byte string could not be made";
    error.codes = bytes;
    return false;
  }
  if (!message.writeItem(bytes)) {
    error.text = "the byte string could not be written";
    error.codes = bytes;
    return false;
  }
  return true;
}

} // namespace

bool buildMessage(const BuildRequest& request, Message& message, Problem& error,
                  std::vector<Problem>& warnings) {
  if (!applySettings(message, "KvoMsg", request.descriptor, error, warnings)) {
    return false;
  }
  if (request.hasData) {
    // The pointer chooses, not the count: a non-null dataBytes with a count of 0 still goes to
    // writeBytes.
    const bool written =
        request.dataBytes != nullptr
            ? writeBytes(request, message, error)
            : request.data.kind->write(message, request.data.settings, error, warnings);
    if (!written) {
      return false;
    }
  }
  // Each header goes in front of what is there, so the request's order is the reverse of the
  // message's: rfh then dlh reads back as dlh, rfh, data.
  for (const ItemRequest& header : request.headers) {
    if (!header.kind->write(message, header.settings, error, warnings)) {
      return false;
    }
  }
  return true;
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

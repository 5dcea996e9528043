#include "check.hpp"

#include "input_file.hpp"
#include "msgfile.hpp"

namespace kvomsg_tool {

namespace {

// Notes each item's place and class, and the end; holds no field values.
class Checker : public ChainVisitor {
public:
  explicit Checker(CheckResult& result) : result_(result) {}

  void descriptor(unsigned dataLength, const std::vector<ShownField>&) override {
    result_.dataLength = dataLength;
  }
  void item(std::size_t, const ShownItem& item) override {
    result_.items.push_back({item.kind, item.format, item.offset, item.length});
  }
  void finish(const ReadFailure* failure, std::size_t number, unsigned unreadBytes) override {
    result_.unreadBytes = unreadBytes;
    if (failure != nullptr) {
      result_.failed = true;
      result_.failure = *failure;
      result_.number = number;
      result_.outOfStorage = failure->codes.reasonCode() == KVRC_OUT_OF_STORAGE;
    }
    if (failure != nullptr || unreadBytes > 0) {
      result_.status = CheckResult::Status::Damaged;
    }
  }

private:
  CheckResult& result_;
};

} // namespace

CheckResult checkMessageBytes(const unsigned char* bytes, std::size_t size) {
  CheckResult result;
  Message message;
  if (!adoptMessage(bytes, size, message, result.problem)) {
    result.status = CheckResult::Status::Damaged;
    result.outOfStorage = message.reasonCode() == KVRC_OUT_OF_STORAGE;
    return result;
  }
  Checker checker(result);
  readChain(message, checker);
  return result;
}

CheckResult checkMessageFile(const std::string& path) {
  InputFile file;
  std::string why;
  switch (file.open(path, kLongestMessageFile, why)) {
  case InputFile::Result::Opened:
    return checkMessageBytes(file.data(), file.size());
  case InputFile::Result::TooLarge: {
    CheckResult result;
    result.status = CheckResult::Status::Damaged;
    result.problem = why + ", the longest message file";
    return result;
  }
  case InputFile::Result::SystemError:
    break;
  }
  CheckResult result;
  result.status = CheckResult::Status::Unreadable;
  result.problem = why;
  return result;
}

} // namespace kvomsg_tool

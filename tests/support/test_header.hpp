#ifndef KVOI_TESTS_TEST_HEADER_HPP
#define KVOI_TESTS_TEST_HEADER_HPP

// A base for the headers that the marshalling suites define themselves.

#include <cstdint>

#include <kvoi/internal/fields.hpp>
#include <kvoi/kvohdr.hpp>

namespace kvoi_test {

// The header accessors over the description fields of the derived header's
// record (its encoding, characterSet and 8-character format); header flags are
// not kept. Derived headers write and read record_ in copyOut and pasteIn.
template <typename Record>
class TestHeader : public KvoHdr {
public:
  long characterSet() const override { return record_.characterSet; }
  long encoding() const override { return record_.encoding; }
  KvoStr format() const override { return kvoi_internal::formatText(record_.format); }
  long headerFlags() const override { return 0; }
  void setCharacterSet(const long value) override {
    record_.characterSet = static_cast<std::int32_t>(value);
  }
  void setEncoding(const long value) override {
    record_.encoding = static_cast<std::int32_t>(value);
  }
  bool setFormat(const char* value) override {
    return kvoi_internal::setFormatText(record_.format, value);
  }
  void setHeaderFlags(const long) override {}

protected:
  Record record_;
};

} // namespace kvoi_test

#endif

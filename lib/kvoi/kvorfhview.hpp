#ifndef KVOI_KVORFHVIEW_HPP
#define KVOI_KVORFHVIEW_HPP

/// \file
/// KvoRfhView, the reference message header with its texts as views.

#include <cstdint>
#include <string_view>

#include "kvobin.hpp"
#include "kvohdr.hpp"
#include "kvorfh.hpp"
#include "kvostr.hpp"

/// The reference message header of KvoRfh, with its four texts held as views
/// of storage that the application or the message owns rather than as
/// copies: writing and reading it take no storage at all.
///
/// It writes the same bytes as a KvoRfh with the same fields and texts, and
/// reads the same bytes with the same checks and codes (6107, 6106, 6119,
/// 6114, 6123), except that it never fails for storage: a text read by
/// pasteIn is a view of the message data behind the data pointer, up to a NUL
/// within it, and stays valid only while the message's buffer holds those
/// bytes unchanged. A text set by a view setter must outlive every copyOut
/// that writes it. A text whose length field is 0 or less keeps the view it
/// had, as KvoRfh keeps its text.
///
/// A new header holds what a new KvoRfh holds: structure id "RMH ", version
/// 1, encoding 546, character set 0, a format of 8 blanks, header flags 1, an
/// empty reference type, a zero instance identifier, tail values 0 and four
/// empty texts. Copies share the texts' storage with the source.
class KVOI_EXPORT KvoRfhView : public KvoHdr {
public:
  /// A new header, as described above, with empty texts.
  KvoRfhView();
  ///@{
  /// Codes, fixed part and views equal the source's.
  KvoRfhView(const KvoRfhView& other);
  ~KvoRfhView() override;
  KvoRfhView& operator=(const KvoRfhView& other);
  ///@}

  /// The write of KvoRfh::copyOut with these texts: the same bytes, the same
  /// failures (2071 for a header beyond 2^31-1 bytes before anything changes,
  /// the message's 6113 or 2071 without room).
  KVOI_NODISCARD bool copyOut(KvoMsg& message) override;
  /// The read of KvoRfh::pasteIn, the texts taken as views of the data.
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override;

  long characterSet() const override { return record_.characterSet; }
  long encoding() const override { return record_.encoding; }
  /// The 8 characters of the format field, trailing blanks kept.
  KvoStr format() const override;
  long headerFlags() const override { return record_.flags; }
  void setCharacterSet(const long characterSet) override {
    record_.characterSet = static_cast<std::int32_t>(characterSet);
  }
  void setEncoding(const long encoding) override {
    record_.encoding = static_cast<std::int32_t>(encoding);
  }
  /// Blank-padded.
  bool setFormat(const char* format) override;
  void setHeaderFlags(const long flags) override {
    record_.flags = static_cast<std::int32_t>(flags);
  }

  ///@{
  /// The format and the reference type as KvoRfh's view getters and setters
  /// give and write them.
  std::string_view formatView() const;
  bool setFormatView(std::string_view format);
  std::string_view referenceTypeView() const;
  bool setReferenceTypeView(std::string_view type);
  ///@}

  /// The 24 bytes of the instance identifier, in the header's own record.
  const unsigned char* instanceId() const { return record_.instanceId; }
  /// Copies 24 bytes from id; null gives 24 zero bytes.
  void setInstanceId(const unsigned char* id);

  ///@{
  /// The texts: views, never copies. A setter keeps the view's characters up
  /// to a NUL within it.
  std::string_view sourceEnvironment() const { return texts_[0]; }
  std::string_view sourceName() const { return texts_[1]; }
  std::string_view destinationEnvironment() const { return texts_[2]; }
  std::string_view destinationName() const { return texts_[3]; }
  void setSourceEnvironment(std::string_view text) { setText(0, text); }
  void setSourceName(std::string_view text) { setText(1, text); }
  void setDestinationEnvironment(std::string_view text) { setText(2, text); }
  void setDestinationName(std::string_view text) { setText(3, text); }
  ///@}

  /// The fixed part as it last travelled or will travel (its lengths and
  /// offsets are those of the last copyOut or pasteIn).
  const KVRMH& record() const { return record_; }

private:
  void setText(unsigned slot, std::string_view text);

  /// In the order in which they travel: source environment, source name,
  /// destination environment, destination name.
  std::string_view texts_[4];
  KVRMH record_{};
};

#endif

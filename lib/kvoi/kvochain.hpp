#ifndef KVOI_KVOCHAIN_HPP
#define KVOI_KVOCHAIN_HPP

/// \file
/// KvoChain, the reader of a chain of items.

#include <cstddef>

#include "kvoerr.hpp"
#include "kvoitm.hpp"

class KvoMsg;

/// Reads a message's data item after item, each with the class that reads the
/// format the message names at that point: a header hands on the format of the
/// item behind it, anything else is the application data and ends the chain.
///
/// This is the one place that knows which class reads which format:
/// KVFMT_DEAD_LETTER_HEADER KvoDlh, KVFMT_TRANSACTION_SERVER_HEADER KvoTih,
/// KVFMT_TRANSACTION_DATABASE_HEADER KvoHih, KVFMT_WORK_INFORMATION_HEADER
/// KvoWih, KVFMT_REFERENCE_HEADER KvoRfh, KVFMT_STRING KvoStr, KVFMT_TRIGGER
/// KvoTrg, KVFMT_NONE KvoBin. Data of any other format are taken as they stand,
/// all of the rest of the data into a KvoBin (formatKnown() false).
///
///   KvoChain chain(0);
///   while (chain.next(message)) {
///     if (const KvoDlh* header = chain.itemAs<KvoDlh>()) { ... }
///   }
///   if (chain.failed()) { ... chain.offset(), chain.reasonCode() ... }
///
/// Each item is a new object of its class, read with KvoMsg::readItem (so the
/// message takes its codes, as readItem does); it is held here until the next
/// item replaces it. The reader keeps no reference to the message. This header
/// declares none of the item classes: include the header of each class that
/// itemAs asks for (or kvoi.hpp).
class KVOI_EXPORT KvoChain : public KvoErr {
public:
  /// The first next() reads from this data offset.
  explicit KvoChain(const unsigned offset);
  /// Destroys the item held.
  ~KvoChain() override;
  ///@{
  /// A reader holds its item inside itself and is not copied.
  KvoChain(const KvoChain&) = delete;
  KvoChain& operator=(const KvoChain&) = delete;
  ///@}

  /// Reads the next item, at the message's data pointer (the first call moves
  /// it to the start offset). True when an item was read: item() holds it and
  /// the data pointer stands behind it. False once the application data have
  /// been read (or a header took no bytes), changing nothing; and false when an
  /// item cannot be read: failed() is then true, item() holds that item with
  /// its codes, offset() says where it stood, this reader carries its codes,
  /// and the message is as the failed read leaves it, data pointer on the
  /// item. A start offset beyond the message length fails with 6114 without an
  /// item. After a failure every next() returns false.
  KVOI_NODISCARD bool next(KvoMsg& message);

  /// True after an item could not be read.
  bool failed() const { return failed_; }
  /// The item of the last next() that read one or failed; null before.
  KvoItm* item() const { return item_; }
  ///@{
  /// The item as its class, null when it is of another class.
  template <class Item>
  Item* itemAs() const {
    return dynamic_cast<Item*>(item_);
  }
  ///@}
  ///@{
  /// Where the item began, as a data offset, and how many bytes it took (0
  /// for an item that failed).
  unsigned offset() const { return offset_; }
  unsigned length() const { return length_; }
  ///@}
  /// The 8 characters of the format under which the item was read, followed
  /// by a NUL (a format that holds a NUL itself reads shorter as a text).
  const char* format() const { return format_; }
  /// False when no class of the library reads that format.
  bool formatKnown() const { return formatKnown_; }

private:
  ///@{
  /// Room for an item of any of the classes, so that reading one needs no
  /// storage of its own: as much as the largest, a KvoTrg (its 684-byte record
  /// behind the virtual table pointer and the two codes), takes. Fixed here
  /// rather than taken from the item classes, so that this header needs none
  /// of theirs and the reader's layout stays as it is when an item changes;
  /// kvochain.cpp checks that every class fits.
  static constexpr std::size_t kItemAlignment = alignof(void*);
  static constexpr std::size_t kItemSize =
      (sizeof(void*) + 2 * sizeof(long) + 684 + kItemAlignment - 1) / kItemAlignment *
      kItemAlignment;
  ///@}

  template <class Item>
  static KvoItm* construct(void* storage);
  /// Destroys the item held and makes a new one for the format.
  void makeItem(const char* format);
  void dropItem();
  bool fail();

  alignas(kItemAlignment) unsigned char storage_[kItemSize];
  KvoItm* item_ = nullptr;
  unsigned start_;
  unsigned offset_ = 0;
  unsigned length_ = 0;
  char format_[9] = {};
  bool started_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool formatKnown_ = false;
};

#endif

#include "kvochain.hpp"

#include <cstring>
#include <new>

#include "kvobin.hpp"
#include "kvodlh.hpp"
#include "kvohih.hpp"
#include "kvomsg.hpp"
#include "kvorfh.hpp"
#include "kvostr.hpp"
#include "kvotih.hpp"
#include "kvotrg.hpp"
#include "kvowih.hpp"
#include "kvowire.hpp"

namespace {

struct ItemClass {
  const char* format;
  KvoItm* (*construct)(void*);
};
} // namespace

KvoChain::KvoChain(const unsigned offset) : start_(offset) {}

KvoChain::~KvoChain() { dropItem(); }

void KvoChain::dropItem() {
  if (item_ != nullptr) {
    item_->~KvoItm();
    item_ = nullptr;
  }
}

// Made for every class of the table below, so each one is checked against
// the room that the header fixes.
template <class Item>
KvoItm* KvoChain::construct(void* storage) {
  static_assert(sizeof(Item) <= kItemSize && alignof(Item) <= kItemAlignment,
                "the chain has room for every item class");
  return new (storage) Item();
}

void KvoChain::makeItem(const char* format) {
  // Which class reads which format.
  static constexpr ItemClass kItemClasses[] = {
      {KVFMT_DEAD_LETTER_HEADER, construct<KvoDlh>},
      {KVFMT_TRANSACTION_SERVER_HEADER, construct<KvoTih>},
      {KVFMT_TRANSACTION_DATABASE_HEADER, construct<KvoHih>},
      {KVFMT_WORK_INFORMATION_HEADER, construct<KvoWih>},
      {KVFMT_REFERENCE_HEADER, construct<KvoRfh>},
      {KVFMT_STRING, construct<KvoStr>},
      {KVFMT_TRIGGER, construct<KvoTrg>},
      {KVFMT_NONE, construct<KvoBin>},
  };
  dropItem();
  for (const ItemClass& itemClass : kItemClasses) {
    if (std::memcmp(itemClass.format, format, KVFMT_LENGTH) == 0) {
      formatKnown_ = true;
      item_ = itemClass.construct(storage_);
      return;
    }
  }
  formatKnown_ = false;
  item_ = construct<KvoBin>(storage_);
}

bool KvoChain::fail() {
  failed_ = true;
  length_ = 0;
  return false;
}

bool KvoChain::next(KvoMsg& message) {
  if (failed_ || ended_) {
    return false;
  }
  if (!started_) {
    started_ = true;
    if (start_ > message.messageLength()) {
      offset_ = start_;
      setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
      return fail();
    }
    // Within the message, as tested above: cannot fail.
    static_cast<void>(message.setDataOffset(start_));
  }
  std::memcpy(format_, message.KVMD()->format, KVFMT_LENGTH);
  offset_ = message.dataOffset();
  makeItem(format_);
  bool read = false;
  if (formatKnown_) {
    read = message.readItem(*item_);
  } else {
    // No class reads this format, so no item's checks apply: the rest of the
    // data is taken as bytes, as they stand.
    KvoBin& bytes = static_cast<KvoBin&>(*item_);
    read = bytes.set(message.dataPointer(), message.dataLength());
    if (read) {
      static_cast<void>(message.setDataOffset(message.messageLength()));
    }
  }
  if (!read) {
    takeCodes(*item_);
    return fail();
  }
  length_ = message.dataOffset() - offset_;
  // Only a header names another item behind it; one that took no bytes would
  // be read again for ever.
  ended_ = dynamic_cast<KvoHdr*>(item_) == nullptr || length_ == 0;
  return true;
}

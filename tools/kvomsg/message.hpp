#ifndef KVOMSG_MESSAGE_HPP
#define KVOMSG_MESSAGE_HPP

#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

namespace kvomsg_tool {

// A KvoMsg with accessors for the descriptor fields that KvoMsg leaves to its
// record (KVMD()), so that every named descriptor field has a getter the field
// table can name. They read and write the record in place and set no codes.
class Message : public KvoMsg {
public:
  // The 4 characters of the structure identifier, up to the first NUL.
  KvoStr structureId() const;
  long version() const { return KVMD()->version; }
  long putApplicationType() const { return KVMD()->putApplicationType; }
  void setPutApplicationType(long type);
};

} // namespace kvomsg_tool

#endif

#ifndef KVOMSG_FIELD_TABLES_HPP
#define KVOMSG_FIELD_TABLES_HPP

// The field table of every class the tool builds and shows (field_tables.cpp),
// and the settable fields that help lists.

#include <string>
#include <vector>

#include "fields.hpp"

namespace kvomsg_tool {

// A settable field as help lists it.
struct SettableField {
  std::string name;
  FieldForm form;
};

// The settable fields of the class of that name ("KvoMsg" for the
// descriptor), in the order of its table; empty for an unknown class.
std::vector<SettableField> settableFields(const std::string& className);

// The field table of each class, in the order of its record.
template <class Item> const std::vector<Field<Item>>& fieldTable();

class Message;
template <> const std::vector<Field<Message>>& fieldTable<Message>();
template <> const std::vector<Field<KvoStr>>& fieldTable<KvoStr>();
template <> const std::vector<Field<KvoBin>>& fieldTable<KvoBin>();
} // namespace kvomsg_tool

class KvoTrg;
class KvoDlh;
class KvoHih;
class KvoWih;
class KvoTih;
class KvoRfh;

namespace kvomsg_tool {
template <> const std::vector<Field<KvoTrg>>& fieldTable<KvoTrg>();
template <> const std::vector<Field<KvoDlh>>& fieldTable<KvoDlh>();
template <> const std::vector<Field<KvoHih>>& fieldTable<KvoHih>();
template <> const std::vector<Field<KvoWih>>& fieldTable<KvoWih>();
template <> const std::vector<Field<KvoTih>>& fieldTable<KvoTih>();
template <> const std::vector<Field<KvoRfh>>& fieldTable<KvoRfh>();

} // namespace kvomsg_tool

#endif

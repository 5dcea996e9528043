#ifndef KVOMSG_ITEMS_HPP
#define KVOMSG_ITEMS_HPP

// The classes of items the tool writes and reads, each with its names and its
// field table, behind one interface so that building and showing need not
// know which class they handle.

#include <string>
#include <vector>

#include <kvoi/kvoerr.hpp>
#include <kvoi/kvomsg.hpp>

#include "fields.hpp"

namespace kvomsg_tool {

// A field=value pair as the command line gives it.
struct Setting {
  std::string name;
  std::string value;
};

// A field and its value as read from an item.
struct ShownField {
  const char* name;
  FieldValue value;
};

// Why applying a setting or writing an item failed, or what a setting lost.
struct Problem {
  std::string text;
  KvoErr codes;
};

class ItemKind {
public:
  virtual ~ItemKind() = default;

  // "KvoDlh"
  virtual const char* className() const = 0;
  // The build option that writes the item, without its dashes: "dlh".
  virtual const char* optionName() const = 0;
  // What the item is, in a few words: "dead-letter header".
  virtual const char* description() const = 0;
  // Headers go in front of other data; anything else is the application data,
  // the last item of a chain.
  virtual bool isHeader() const = 0;
  // The fields that settings can name, in the order of the table.
  virtual std::vector<std::string> settableFieldNames() const = 0;

  // Makes the item, applies the settings in order and writes it into the
  // message. False on an unknown field, a value that does not parse or that
  // the item refuses, or a failed write (the message then holds the item's
  // codes); error says which. A text that its field cut is reported in
  // warnings and does not fail.
  virtual bool write(KvoMsg& message, const std::vector<Setting>& settings, Problem& error,
                     std::vector<Problem>& warnings) const = 0;

  // Whether item is of this class.
  virtual bool holds(const KvoItm& item) const = 0;
  // Every field of the table, read from an item of this class (see holds).
  // False with codes set when a field's value could not be built; fields then
  // holds those read before it.
  virtual bool readItemFields(const KvoItm& item, std::vector<ShownField>& fields,
                              KvoErr& codes) const = 0;
};

// Every item class, headers first.
const std::vector<const ItemKind*>& itemKinds();
// The class of an item that the library read; null for none of them.
const ItemKind* itemKindOf(const KvoItm& item);
const ItemKind* itemKindForOption(const std::string& optionName);

// Applies settings to an item through its field table, as ItemKind::write
// does; exposed for the descriptor, which is no item.
template <class Item>
bool applySettings(Item& item, const char* className, const std::vector<Setting>& settings,
                   Problem& error, std::vector<Problem>& warnings);

// Every field of the table, read from the item. False, with codes set, when a
// getter's result could not be built (Field::get); fields then holds those
// read before it.
template <class Item>
bool readFields(const Item& item, std::vector<ShownField>& fields, KvoErr& codes);

// The names of the fields of the table that have a setter.
template <class Item>
std::vector<std::string> settableNames();

} // namespace kvomsg_tool

#endif

/*
 * Turns name and value settings into fields of message items and reads such fields back, driven by
 * the field table of each class. TableItemKind puts one class behind the ItemKind interface: its
 * write() builds an item, runs applySettings on it and hands it to the message, while
 * readItemFields() goes through readFields. itemKinds() owns one shared object per class, and both
 * lookups search that list. The same templates are instantiated for Message, which has a field
 * table but no entry in the list.
 */
#include "items.hpp"

#include "reasons.hpp"

#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvowih.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvotrg.hpp>

#include "field_tables.hpp"
#include "message.hpp"
#include "printable.hpp"
#include "suggest.hpp"

namespace kvomsg_tool {

namespace {

// Trailing blanks are the padding of most fixed-width fields, so a value and
// what its field kept back are compared without them.
std::string withoutTrailingBlanks(std::string text) {
  // For "AB  " the last other character is at 1, so erasing starts at 2. For an empty or all-blank
  // text the search gives npos, and npos + 1 wraps to 0, which erases everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Finds a field by its exact name, null if there is none. Fields without a setter are found too,
// so that applySettings can tell a field that cannot be set from one that does not exist.
template <class Item>
const Field<Item>* findField(const std::string& name) {
  for (const Field<Item>& field : fieldTable<Item>()) {
    if (name == field.name()) {
      return &field;
    }
  }
  return nullptr;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

// An ItemKind for a class with a field table and a default constructor.
template <class Item>
class TableItemKind : public ItemKind {
public:
  // The three texts are kept as pointers, not copied, so they must outlive the object; itemKinds()
  // passes literals.
  TableItemKind(const char* className, const char* optionName, const char* description,
                bool isHeader)
      : className_(className), optionName_(optionName), description_(description),
        isHeader_(isHeader) {}

  const char* className() const override { return className_; }
  const char* optionName() const override { return optionName_; }
  const char* description() const override { return description_; }
  bool isHeader() const override { return isHeader_; }

  std::vector<std::string> settableFieldNames() const override { return settableNames<Item>(); }

  bool write(KvoMsg& message, const std::vector<Setting>& settings, Problem& error,
             std::vector<Problem>& warnings) const override {
    // A fresh item for each call: when a setting fails, the function returns before the message
    // has been touched.
    Item item;
    if (!applySettings(item, className_, settings, error, warnings)) {
      return false;
    }
    if (!message.writeItem(item)) {
      error.text = std::string("the ") + description_ + " could not be written";
      error.codes = item;
      return false;
    }
    return true;
  }

  bool holds(const KvoItm& item) const override {
    // A class derived from Item matches as well, so where two kinds could match, the order of
    // itemKinds() decides.
    return dynamic_cast<const Item*>(&item) != nullptr;
  }

  bool readItemFields(const KvoItm& item, std::vector<ShownField>& fields,
                      KvoErr& codes) const override {
    // The cast to a reference throws std::bad_cast for an item of another class, so holds() must
    // be true first.
    return readFields(dynamic_cast<const Item&>(item), fields, codes);
  }

private:
  const char* className_;
  const char* optionName_;
  const char* description_;
  bool isHeader_;
};

} // namespace

// Takes the settings one by one and stops at the first error; those applied before it remain set
// in the item. Each value is parsed and checked against the calendar before the setter sees it,
// and a text is read back afterwards to find what the field did not keep.
template <class Item>
bool applySettings(Item& item, const char* className, const std::vector<Setting>& settings,
                   Problem& error, std::vector<Problem>& warnings) {
  for (std::size_t at = 0; at < settings.size(); ++at) {
    const Setting& setting = settings[at];
    const std::string where = std::string(className) + " " + setting.name;
    // The last of two would win unseen: a setting given twice is a mistake.
    for (std::size_t earlier = 0; earlier < at; ++earlier) {
      if (settings[earlier].name == setting.name) {
        error.text = where + " is given twice: " + quotedText(settings[earlier].value) +
                     " and " + quotedText(setting.value);
        return false;
      }
    }
    const Field<Item>* field = findField<Item>(setting.name);
    if (field == nullptr) {
      // The hint takes the place of the full stop when a similar name is found; the list of
      // settable names follows in either case.
      const std::string hint = didYouMean(setting.name, settableNames<Item>());
      error.text = std::string(className) + " has no field " + quotedText(setting.name) +
                   (hint.empty() ? "." : hint) + " The fields to set are: " +
                   joined(settableNames<Item>());
      return false;
    }
    if (!field->settable()) {
      error.text =
          where + " cannot be set: the library fills it, or it does not travel in a message";
      return false;
    }
    // What the field takes, for the messages below.
    const std::string form = " (the field is " + describeForm(field->form()) + ")";
    FieldValue value;
    std::string why;
    // Only the parser gets the converted text; the messages below quote the value as it was given.
    const std::string text = field->form().shape == FieldForm::Shape::ReasonCode
                                 ? reasonNumberText(setting.value)
                                 : setting.value;
    if (!parseValue(field->kind(), text, value, why)) {
      error.text = where + ": " + why + form;
      return false;
    }
    // A date or time is stored whole or not at all: a cut one is no date.
    if (const std::string problem = calendarProblem(field->form(), setting.value);
        !problem.empty()) {
      error.text = where + ": " + quotedText(setting.value) + " is " + problem + form;
      return false;
    }
    KvoErr codes;
    if (!field->set(item, value, codes)) {
      // A specific mismatch, when one is found, replaces the general description of the field.
      const std::string mismatch = formMismatch(field->form(), setting.value);
      error.text = where + ": the value " + quotedText(setting.value) + " was refused" +
                   (mismatch.empty() ? form : " (" + mismatch + ")");
      error.codes = codes;
      return false;
    }
    // A setter can succeed and still shorten a text, so success alone proves nothing here. If
    // "ABCDEF" comes back as "ABCD", a warning is added and the loop goes on; "AB" that comes back
    // as "AB  " counts as kept whole.
    if (field->kind() == FieldKind::Text) {
      FieldValue stored;
      if (!field->get(item, stored, codes)) {
        error.text = where + ": the value stored could not be read back";
        error.codes = codes;
        return false;
      }
      const std::string& kept = stored.text;
      if (withoutTrailingBlanks(kept) != withoutTrailingBlanks(setting.value)) {
        Problem warning{where + ": " + quotedText(setting.value) + " was cut to " + quotedText(kept) + form,
                        {}};
        // The setter reported success, so the codes for a truncation are filled in by hand.
        warning.codes.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
        warnings.push_back(warning);
      } else if (!formMismatch(field->form(), setting.value).empty()) {
        // Kept whole, but not a date or time as the field holds them.
        warnings.push_back(
            {where + ": " + quotedText(setting.value) + " is not of the field's form" + form, {}});
      }
    }
  }
  return true;
}

template <class Item>
bool readFields(const Item& item, std::vector<ShownField>& fields, KvoErr& codes) {
  fields.clear();
  for (const Field<Item>& field : fieldTable<Item>()) {
    FieldValue value;
    if (!field.get(item, value, codes)) {
      return false;
    }
    // The name is a pointer taken from the table, not a copy.
    fields.push_back({field.name(), value});
  }
  return true;
}

template <class Item>
std::vector<std::string> settableNames() {
  std::vector<std::string> names;
  for (const Field<Item>& field : fieldTable<Item>()) {
    if (field.settable()) {
      names.push_back(field.name());
    }
  }
  return names;
}

// The template bodies are in this source file, so other sources can link only to instantiations
// made here. Using these functions elsewhere with another class needs lines like these for it.
template bool applySettings<Message>(Message&, const char*, const std::vector<Setting>&, Problem&,
                                     std::vector<Problem>&);
template bool readFields<Message>(const Message&, std::vector<ShownField>&, KvoErr&);
template std::vector<std::string> settableNames<Message>();

// The kinds are built on the first call and live until the program ends, so callers may keep the
// pointers. A new class needs both its static object and an entry in the vector, placed among the
// headers if it is one.
const std::vector<const ItemKind*>& itemKinds() {
  static const TableItemKind<KvoDlh> deadLetterHeader("KvoDlh", "dlh", "dead-letter header", true);
  static const TableItemKind<KvoRfh> referenceHeader("KvoRfh", "rfh", "reference message header",
                                                     true);
  static const TableItemKind<KvoTih> serverBridgeHeader("KvoTih", "tih",
                                                        "transaction-server bridge header", true);
  static const TableItemKind<KvoHih> databaseBridgeHeader(
      "KvoHih", "hih", "transaction-database bridge header", true);
  static const TableItemKind<KvoWih> workInformationHeader("KvoWih", "wih",
                                                           "work information header", true);
  static const TableItemKind<KvoStr> string("KvoStr", "text", "character string", false);
  static const TableItemKind<KvoBin> byteString("KvoBin", "bytes", "byte string", false);
  static const TableItemKind<KvoTrg> trigger("KvoTrg", "trigger", "trigger message", false);
  static const std::vector<const ItemKind*> kinds = {
      &deadLetterHeader,      &referenceHeader, &serverBridgeHeader, &databaseBridgeHeader,
      &workInformationHeader, &string,          &byteString,         &trigger,
  };
  return kinds;
}

// Asks each kind in list order and returns the first that accepts the item.
const ItemKind* itemKindOf(const KvoItm& item) {
  for (const ItemKind* kind : itemKinds()) {
    if (kind->holds(item)) {
      return kind;
    }
  }
  return nullptr;
}

// The name must match exactly and come without its dashes; null tells the caller that no item
// class has this option.
const ItemKind* itemKindForOption(const std::string& optionName) {
  for (const ItemKind* kind : itemKinds()) {
    if (optionName == kind->optionName()) {
      return kind;
    }
  }
  return nullptr;
}

} // namespace kvomsg_tool

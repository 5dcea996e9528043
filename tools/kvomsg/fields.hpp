#ifndef KVOMSG_FIELDS_HPP
#define KVOMSG_FIELDS_HPP

// The named fields of the library's classes as the tool sees them: one table
// per class (tables.cpp), used alike to build an item from field=value
// settings, to show it and to write it as JSON.

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvoerr.hpp>
#include <kvoi/kvostr.hpp>

namespace kvomsg_tool {

// What an accessor of the library takes and gives: text (KvoStr, const
// char*), a 32-bit integer (long) or a run of bytes (KvoBin).
enum class FieldKind { Text, Integer, Bytes };

// A field's value between the command line, the library and the output; only
// the member of the field's kind is used. A text or bytes value may instead
// be a view of storage that another object owns (the item just read), so
// that large application data are not copied to be shown: data() and size()
// give the text's or the bytes' content either way.
struct FieldValue {
  FieldKind kind = FieldKind::Text;
  std::string text;
  long integer = 0;
  std::vector<unsigned char> bytes;
  const unsigned char* view = nullptr;
  std::size_t viewLength = 0;

  const unsigned char* data() const {
    return view != nullptr           ? view
           : kind == FieldKind::Text ? reinterpret_cast<const unsigned char*>(text.data())
                                     : bytes.data();
  }
  std::size_t size() const {
    return view != nullptr ? viewLength : kind == FieldKind::Text ? text.size() : bytes.size();
  }
  // Copies what a view shows into the value itself, which then no longer
  // depends on the object it viewed.
  void own();
};

FieldValue textValue(const KvoStr& text);
FieldValue integerValue(long integer);
FieldValue bytesValue(const KvoBin& bytes);
// Views of the text or bytes that the object holds, valid while it lives
// unchanged.
FieldValue textView(const KvoStr& text);
FieldValue bytesView(const KvoBin& bytes);

// The value of a field of the given kind from its command-line form: text as
// it is, an integer in decimal within the 32 bits that records hold, bytes as
// an even number of hexadecimal digits (none for an empty byte string). False
// with the reason in why when the text is no such value.
bool parseValue(FieldKind kind, const std::string& text, FieldValue& value, std::string& why);

// Bytes as lower-case hexadecimal digits, two for each byte.
std::string hexDigits(const std::vector<unsigned char>& bytes);

// How a field's value is written on the command line and how much of it the
// record keeps, so that help and errors can say it.
struct FieldForm {
  enum class Shape {
    Integer,    // a 32-bit integer in decimal
    Characters, // up to width characters
    Date,       // width characters, a date YYYYMMDD
    Time,       // width characters, a time HHMMSSTH
    Bytes,      // exactly width bytes (or none), as hexadecimal digits
    AnyText,    // text of any length
    AnyBytes,   // bytes of any length, as hexadecimal digits
    Version,    // an integer, one of the versions the class supports
    ReasonCode, // a 32-bit integer in decimal, or a name of the library's reason codes
  };
  Shape shape = Shape::AnyText;
  unsigned width = 0;
  // For Version: the versions the class supports, lowest to highest.
  long lowestVersion = 0;
  long highestVersion = 0;
};

// The width of a record's array member: widthOf(&KVMD::putDate) is 8.
template <class Record, class Element, std::size_t N>
constexpr unsigned widthOf(Element (Record::*)[N]) {
  return static_cast<unsigned>(N);
}

constexpr FieldForm integerForm() { return {FieldForm::Shape::Integer, 0, 0, 0}; }
constexpr FieldForm reasonCodeForm() { return {FieldForm::Shape::ReasonCode, 0, 0, 0}; }
constexpr FieldForm anyTextForm() { return {FieldForm::Shape::AnyText, 0, 0, 0}; }
constexpr FieldForm anyBytesForm() { return {FieldForm::Shape::AnyBytes, 0, 0, 0}; }
constexpr FieldForm versionForm(long lowest, long highest) {
  return {FieldForm::Shape::Version, 0, lowest, highest};
}
template <class Member>
constexpr FieldForm charactersForm(Member member) {
  return {FieldForm::Shape::Characters, widthOf(member), 0, 0};
}
template <class Member>
constexpr FieldForm dateForm(Member member) {
  return {FieldForm::Shape::Date, widthOf(member), 0, 0};
}
template <class Member>
constexpr FieldForm timeForm(Member member) {
  return {FieldForm::Shape::Time, widthOf(member), 0, 0};
}
template <class Member>
constexpr FieldForm bytesForm(Member member) {
  return {FieldForm::Shape::Bytes, widthOf(member), 0, 0};
}

// The form in a few words, for help and errors: "24 bytes, written as 48 hex
// digits", "8 characters, a date YYYYMMDD", "a 32-bit decimal integer",
// "version 1 or 2".
std::string describeForm(const FieldForm& form);

// Why a value for a date or time field is none ("no date: there is no month
// 13", "not of the form HHMMSSTH"), or empty when it is one of the calendar,
// when it is empty (the field not set) or when the field holds no date or
// time.
std::string calendarProblem(const FieldForm& form, const std::string& text);

// Why a value that its field kept in part or refused does not fit the form,
// or empty when it does: a date that is not YYYYMMDD, a byte string of the
// wrong length. Only a hint; the library decides what it takes.
std::string formMismatch(const FieldForm& form, const std::string& text);

// One field of Item: its name (the name of the library's getter) and its
// accessors. The getter is a const member function or callable returning
// KvoStr, long or KvoBin, which decides the kind; the setter, if there is one,
// takes const char*, long or const KvoBin& and returns bool or nothing.
// Fields that the library fills itself (the description a header takes over
// when it is written, fields only read from a message) have no setter.
template <class Item>
class Field {
public:
  template <class Getter, class Setter = std::nullptr_t>
  Field(const char* name, FieldForm form, Getter getter, Setter setter = nullptr)
      : name_(name), form_(form), kind_(kindOf<std::invoke_result_t<Getter, const Item&>>()),
        get_([getter](const Item& item, FieldValue& value, KvoErr& codes) {
          return valueOf(std::invoke(getter, item), value, codes);
        }) {
    if constexpr (!std::is_same_v<Setter, std::nullptr_t>) {
      set_ = [setter](Item& item, const FieldValue& value, KvoErr& codes) {
        return callSetter(item, setter, value, codes);
      };
    }
  }

  const char* name() const { return name_; }
  const FieldForm& form() const { return form_; }
  FieldKind kind() const { return kind_; }
  bool settable() const { return static_cast<bool>(set_); }

  // The field's value through the getter. False when the text or byte string
  // that the getter returned carries codes (2071 when its storage could not
  // be had): value is then incomplete and codes holds the result's codes.
  bool get(const Item& item, FieldValue& value, KvoErr& codes) const {
    return get_(item, value, codes);
  }

  // Stores value, which must be of this field's kind, through the setter.
  // False when the field has no setter or the item refused the value; codes
  // then hold the item's codes, or those of a byte string that could not be
  // built. The item's codes are cleared first, so that they report this call.
  bool set(Item& item, const FieldValue& value, KvoErr& codes) const {
    if (!set_) {
      return false;
    }
    item.clearErrorCodes();
    return set_(item, value, codes);
  }

private:
  template <class Result>
  static constexpr FieldKind kindOf() {
    if constexpr (std::is_same_v<Result, KvoStr>) {
      return FieldKind::Text;
    } else if constexpr (std::is_same_v<Result, long>) {
      return FieldKind::Integer;
    } else {
      static_assert(std::is_same_v<Result, KvoBin>, "getters return KvoStr, long or KvoBin");
      return FieldKind::Bytes;
    }
  }

  template <class Result>
  static bool valueOf(const Result& result, FieldValue& value, KvoErr& codes) {
    if constexpr (std::is_same_v<Result, long>) {
      value = integerValue(result);
    } else if (result.completionCode() != KVCC_OK) {
      codes = result;
      return false;
    } else if constexpr (std::is_same_v<Result, KvoStr>) {
      value = textValue(result);
    } else {
      value = bytesValue(result);
    }
    return true;
  }

  // Calls the setter with the value in the form it takes. A setter without a
  // result has only the item's codes to report a failure, so those decide.
  template <class Setter>
  static bool callSetter(Item& item, Setter setter, const FieldValue& value, KvoErr& codes) {
    bool stored = false;
    if constexpr (std::is_invocable_v<Setter, Item&, const char*>) {
      stored = invoke(item, setter, value.text.c_str());
    } else if constexpr (std::is_invocable_v<Setter, Item&, long>) {
      stored = invoke(item, setter, value.integer);
    } else {
      const KvoBin bytes(value.bytes.data(), static_cast<unsigned>(value.bytes.size()));
      if (bytes.completionCode() == KVCC_FAILED) {
        codes = bytes;
        return false;
      }
      stored = invoke(item, setter, bytes);
    }
    codes = item;
    // A setter that could not obtain storage for a text keeps the old one,
    // whatever completion code the string gave it.
    return stored && item.completionCode() != KVCC_FAILED &&
           item.reasonCode() != KVRC_OUT_OF_STORAGE;
  }

  template <class Setter, class Argument>
  static bool invoke(Item& item, Setter setter, const Argument& argument) {
    if constexpr (std::is_void_v<std::invoke_result_t<Setter, Item&, Argument>>) {
      std::invoke(setter, item, argument);
      return true;
    } else {
      return std::invoke(setter, item, argument);
    }
  }

  const char* name_;
  FieldForm form_;
  FieldKind kind_;
  std::function<bool(const Item&, FieldValue&, KvoErr&)> get_;
  std::function<bool(Item&, const FieldValue&, KvoErr&)> set_;
};

// The setter of a byte field that has a raw-pointer overload as well: the
// overload that takes a KvoBin, which checks the length. Owner is the class
// that declares the setter.
template <class Owner>
using ByteStringSetter = bool (Owner::*)(const KvoBin&);
template <class Owner>
constexpr ByteStringSetter<Owner> byteStringSetter(ByteStringSetter<Owner> setter) {
  return setter;
}

} // namespace kvomsg_tool

#endif

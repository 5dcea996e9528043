/*
 * Writes a message chain as one JSON object with the descriptor, the items, the count of unread
 * bytes and an error that is null when reading succeeded. JsonPrinter takes the chain as visitor
 * calls and leaves brackets open between them, so descriptor() must come first, then the items,
 * then finish(). A finished report is replayed through the same class, which gives both ways one
 * layout.
 */
#include "json_output.hpp"

#include "json_writer.hpp"
#include "reasons.hpp"

namespace kvomsg_tool {

namespace {

void writeValue(JsonWriter& json, const FieldValue& value) {
  switch (value.kind) {
  case FieldKind::Text:
    json.string(value.data(), value.size());
    return;
  case FieldKind::Integer:
    json.integer(value.integer);
    return;
  case FieldKind::Bytes:
    json.hexString(value.data(), value.size());
    return;
  }
  // Reached just for a kind outside the three above, so that the key already written still gets a
  // value.
  json.null();
}

void writeFields(JsonWriter& json, const std::vector<ShownField>& fields) {
  json.beginObject();
  for (const ShownField& field : fields) {
    json.key(field.name);
    writeValue(json, field.value);
  }
  json.endObject();
}

void writeTextOrNull(JsonWriter& json, const char* text) {
  if (text != nullptr) {
    json.string(text);
  } else {
    json.null();
  }
}

} // namespace

// Writes a key and its value without braces, so the caller must have an object open. A null kind,
// for an item of no known class, gives a null class.
void writeItemClassJson(JsonWriter& json, const ItemKind* kind) {
  json.key("class");
  writeTextOrNull(json, kind != nullptr ? kind->className() : nullptr);
}

void writeItemPlaceJson(JsonWriter& json, const std::string& format, unsigned offset,
                        unsigned length) {
  json.key("format");
  json.string(format);
  json.key("offset");
  json.integer(offset);
  json.key("length");
  json.integer(length);
}

void writeItemJson(JsonWriter& json, const ShownItem& item) {
  json.beginObject();
  writeItemClassJson(json, item.kind);
  json.key("description");
  writeTextOrNull(json, item.kind != nullptr ? item.kind->description() : nullptr);
  writeItemPlaceJson(json, item.format, item.offset, item.length);
  json.key("fields");
  writeFields(json, item.fields);
  json.endObject();
}

// Shares class, description, format and offset with an item, but has the codes and their
// explanation in place of length and fields.
void writeFailureJson(JsonWriter& json, const ReadFailure& failure) {
  json.beginObject();
  json.key("class");
  json.string(failure.className());
  json.key("description");
  json.string(failure.description());
  json.key("format");
  json.string(failure.format);
  json.key("offset");
  json.integer(failure.offset);
  json.key("completionCode");
  json.integer(failure.codes.completionCode());
  json.key("reasonCode");
  json.integer(failure.codes.reasonCode());
  json.key("reasonName");
  json.string(kvoReasonName(failure.codes.reasonCode()));
  json.key("explanation");
  json.string(kvoReasonText(failure.codes.reasonCode()));
  json.endObject();
}

namespace {

class JsonPrinter : public ChainVisitor {
public:
  explicit JsonPrinter(std::ostream& out) : out_(out), json_(out) {}

  // Leaves the outer object and the items array open for the calls that follow.
  void descriptor(unsigned dataLength, const std::vector<ShownField>& fields) override {
    json_.beginObject();
    json_.key("descriptor");
    writeFields(json_, fields);
    json_.key("dataLength");
    json_.integer(dataLength);
    json_.key("items");
    json_.beginArray();
  }

  void item(std::size_t, const ShownItem& item) override { writeItemJson(json_, item); }

  // Closes what descriptor() opened; without this call the output is not complete JSON.
  void finish(const ReadFailure* failure, std::size_t, unsigned unreadBytes) override {
    json_.endArray();
    json_.key("unreadBytes");
    json_.integer(unreadBytes);
    json_.key("error");
    if (failure == nullptr) {
      json_.null();
    } else {
      writeFailureJson(json_, *failure);
    }
    json_.endObject();
    out_ << "\n";
  }

private:
  std::ostream& out_;
  JsonWriter json_;
};

} // namespace

// The printer keeps a reference to the stream, so out must outlive it.
std::unique_ptr<ChainVisitor> makeJsonPrinter(std::ostream& out) {
  return std::make_unique<JsonPrinter>(out);
}

void printJson(const ChainReport& report, std::ostream& out) {
  JsonPrinter printer(out);
  replayChain(report, printer);
}

} // namespace kvomsg_tool

#include "json_writer.hpp"
#include "output.hpp"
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

class JsonPrinter : public ChainVisitor {
public:
  explicit JsonPrinter(std::ostream& out) : out_(out), json_(out) {}

  void descriptor(unsigned dataLength, const std::vector<ShownField>& fields) override {
    json_.beginObject();
    json_.key("descriptor");
    writeFields(json_, fields);
    json_.key("dataLength");
    json_.integer(dataLength);
    json_.key("items");
    json_.beginArray();
  }

  void item(std::size_t, const ShownItem& item) override {
    json_.beginObject();
    json_.key("class");
    writeTextOrNull(json_, item.kind != nullptr ? item.kind->className() : nullptr);
    json_.key("description");
    writeTextOrNull(json_, item.kind != nullptr ? item.kind->description() : nullptr);
    json_.key("format");
    json_.string(item.format);
    json_.key("offset");
    json_.integer(item.offset);
    json_.key("length");
    json_.integer(item.length);
    json_.key("fields");
    writeFields(json_, item.fields);
    json_.endObject();
  }

  void finish(const ReadFailure* failure, std::size_t, unsigned unreadBytes) override {
    json_.endArray();
    json_.key("unreadBytes");
    json_.integer(unreadBytes);
    json_.key("error");
    if (failure == nullptr) {
      json_.null();
    } else {
      json_.beginObject();
      json_.key("class");
      json_.string(failure->className());
      json_.key("description");
      json_.string(failure->description());
      json_.key("format");
      json_.string(failure->format);
      json_.key("offset");
      json_.integer(failure->offset);
      json_.key("completionCode");
      json_.integer(failure->codes.completionCode());
      json_.key("reasonCode");
      json_.integer(failure->codes.reasonCode());
      json_.key("reasonName");
      json_.string(kvoReasonName(failure->codes.reasonCode()));
      json_.key("explanation");
      json_.string(kvoReasonText(failure->codes.reasonCode()));
      json_.endObject();
    }
    json_.endObject();
    out_ << "\n";
  }

private:
  std::ostream& out_;
  JsonWriter json_;
};

} // namespace

std::unique_ptr<ChainVisitor> makeJsonPrinter(std::ostream& out) {
  return std::make_unique<JsonPrinter>(out);
}

void printJson(const ChainReport& report, std::ostream& out) {
  JsonPrinter printer(out);
  replayChain(report, printer);
}

} // namespace kvomsg_tool

#include <nlohmann/json.hpp>

#include "output.hpp"
#include "reasons.hpp"

namespace kvomsg_tool {

namespace {

using Json = nlohmann::ordered_json;

Json valueJson(const FieldValue& value) {
  switch (value.kind) {
  case FieldKind::Text:
    return value.text;
  case FieldKind::Integer:
    return value.integer;
  case FieldKind::Bytes:
    return hexDigits(value.bytes);
  }
  return nullptr;
}

Json fieldsJson(const std::vector<ShownField>& fields) {
  Json object = Json::object();
  for (const ShownField& field : fields) {
    object[field.name] = valueJson(field.value);
  }
  return object;
}

Json itemJson(const ShownItem& item) {
  Json object;
  object["class"] = item.kind != nullptr ? Json(item.kind->className()) : Json(nullptr);
  object["description"] = item.kind != nullptr ? Json(item.kind->description()) : Json(nullptr);
  object["format"] = item.format;
  object["offset"] = item.offset;
  object["length"] = item.length;
  object["fields"] = fieldsJson(item.fields);
  return object;
}

Json failureJson(const ReadFailure& failure) {
  Json object;
  object["class"] = failure.className();
  object["description"] = failure.description();
  object["format"] = failure.format;
  object["offset"] = failure.offset;
  object["completionCode"] = failure.codes.completionCode();
  object["reasonCode"] = failure.codes.reasonCode();
  object["reasonName"] = reasonName(failure.codes.reasonCode());
  object["explanation"] = reasonExplanation(failure.codes.reasonCode());
  return object;
}

} // namespace

void printJson(const ChainReport& report, std::ostream& out) {
  Json document;
  document["descriptor"] = fieldsJson(report.descriptor);
  document["dataLength"] = report.dataLength;
  Json items = Json::array();
  for (const ShownItem& item : report.items) {
    items.push_back(itemJson(item));
  }
  document["items"] = items;
  document["unreadBytes"] = report.failed ? 0 : report.unreadBytes;
  document["error"] = report.failed ? failureJson(report.failure) : Json(nullptr);
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

} // namespace kvomsg_tool

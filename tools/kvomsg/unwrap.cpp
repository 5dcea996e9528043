/*
 * Reads headers off the front of a message, one or all of them, and records what remains: the
 * descriptor that describes the rest and the offset where it begins. The chain reads each header
 * and moves the message on, and the result is brought up to date after a header is accepted, so it
 * never includes the item that ended the loop. Each accepted header also goes to the visitor,
 * which can hand it to a text or JSON printer. A printer gets its headers in order and then one
 * call of finish.
 */
#include "unwrap.hpp"

#include <cstring>

#include <kvoi/kvochain.hpp>
#include <kvoi/kvodlh.hpp>

#include "json_output.hpp"
#include "json_writer.hpp"
#include "output_file.hpp"
#include "printable.hpp"
#include "text_output.hpp"

namespace kvomsg_tool {

namespace {

// The conversion can give a null pointer, from which a std::string must not be built; it becomes
// an empty text.
std::string textOf(const KvoStr& text) {
  const char* characters = text;
  return characters == nullptr ? std::string() : std::string(characters);
}

// Fills in all of the failure but its codes, which the two callers get from different places. The
// failing header is not in headerCount, so after 2 good headers its number is 3.
void noteFailure(const KvoChain& chain, const ItemKind* kind, UnwrapResult& result) {
  result.failed = true;
  result.failure.kind = kind;
  result.failure.format.assign(chain.format(), 8);
  result.failure.offset = chain.offset();
  result.number = result.headerCount + 1;
}

// The length is given because the field has a fixed width and need not end in a null character;
// padding is kept.
std::string formatOf(const KVMD& descriptor) {
  return std::string(descriptor.format, sizeof descriptor.format);
}

class TextPrinter : public UnwrapPrinter {
public:
  explicit TextPrinter(std::ostream& out) : out_(out) {}

  void header(std::size_t number, const ShownItem& header) override {
    // The first header is the first thing printed, so it gets no blank line before it.
    printItem(number, header, out_, number == 1);
    if (const char* queue = fieldText(header, "destinationQueueName")) {
      // No queue manager named: the queue is the local queue manager's.
      const char* manager = fieldText(header, "destinationQueueManagerName");
      out_ << "  the message was going to queue " << quotedText(queue)
           << (manager == nullptr || *manager == '\0' ? ""
                                                      : " on queue manager " + quotedText(manager))
           << "\n";
    }
  }

  void finish(const UnwrapResult& result, const std::string& outputPath, unsigned) override {
    // The descriptor in the result is the one after the last header taken off, so format, encoding
    // and character set describe the rest and not the original message.
    out_ << "\n"
         << (result.headerCount == 1 ? std::string("1 header")
                                     : std::to_string(result.headerCount) + " headers")
         << " taken off; " << outputName(outputPath) << " holds the rest, format "
         << quotedText(formatOf(result.descriptor)) << ", encoding " << result.descriptor.encoding
         << ", character set " << result.descriptor.characterSet << "\n";
  }

private:
  // The text of a dead-letter header's field; null for any other header.
  static const char* fieldText(const ShownItem& header, const char* name) {
    // Other headers may have fields of their own under the same names, so the class is checked
    // first.
    if (header.kind == nullptr || std::strcmp(header.kind->className(), "KvoDlh") != 0) {
      return nullptr;
    }
    for (const ShownField& field : header.fields) {
      if (std::strcmp(field.name, name) == 0) {
        // Points into the field's own string, so it is valid no longer than the header passed in.
        return field.value.text.c_str();
      }
    }
    return nullptr;
  }

  std::ostream& out_;
};

// The constructor opens the object and its array of headers, and finish closes both. Without that
// call the output is not complete JSON, even if there were no headers.
class JsonPrinter : public UnwrapPrinter {
public:
  explicit JsonPrinter(std::ostream& out) : out_(out), json_(out) {
    json_.beginObject();
    json_.key("headers");
    json_.beginArray();
  }

  void header(std::size_t, const ShownItem& header) override { writeItemJson(json_, header); }

  void finish(const UnwrapResult& result, const std::string& outputPath,
              unsigned dataLength) override {
    json_.endArray();
    json_.key("destination");
    // The key is written in either case, with null if no dead-letter header was found.
    if (result.hasDestination) {
      json_.beginObject();
      json_.key("queueName");
      json_.string(result.destinationQueueName);
      json_.key("queueManagerName");
      json_.string(result.destinationQueueManagerName);
      json_.endObject();
    } else {
      json_.null();
    }
    json_.key("output");
    json_.beginObject();
    json_.key("file");
    json_.string(outputPath);
    json_.key("format");
    json_.string(formatOf(result.descriptor));
    json_.key("encoding");
    json_.integer(result.descriptor.encoding);
    json_.key("characterSet");
    json_.integer(result.descriptor.characterSet);
    json_.key("dataLength");
    json_.integer(dataLength);
    json_.endObject();
    json_.endObject();
    out_ << "\n";
  }

private:
  std::ostream& out_;
  JsonWriter json_;
};

} // namespace

// Stops at the first item that is no header, at a failure, or after one header unless all is set.
// A failure keeps the count, descriptor and offset of the headers accepted before it. Finding no
// header is not a failure but sets problem.
UnwrapResult unwrapMessage(Message& message, bool all, const HeaderVisitor& visitor) {
  UnwrapResult result;
  KvoChain chain(message.dataOffset());
  // What the message is after the headers read so far.
  std::memcpy(&result.descriptor, message.KVMD(), sizeof result.descriptor);
  result.dataOffset = message.dataOffset();
  while (chain.next(message)) {
    const ItemKind* kind = chain.formatKnown() ? itemKindOf(*chain.item()) : nullptr;
    if (kind == nullptr || !kind->isHeader()) {
      break;
    }
    // The first dead-letter header gives the destination, and those further in do not replace it.
    // With two of them, for queues A and then B, the result names A.
    if (const KvoDlh* deadLetter = chain.itemAs<KvoDlh>(); deadLetter && !result.hasDestination) {
      result.hasDestination = true;
      result.destinationQueueName = textOf(deadLetter->destinationQueueName());
      result.destinationQueueManagerName = textOf(deadLetter->destinationQueueManagerName());
    }
    // Fields are read for the visitor alone; without one, a header counts as soon as the chain has
    // read it.
    if (visitor) {
      ShownItem header;
      header.kind = kind;
      header.format.assign(chain.format(), 8);
      header.offset = chain.offset();
      header.length = chain.length();
      if (!kind->readItemFields(*chain.item(), header.fields, result.failure.codes)) {
        noteFailure(chain, kind, result);
        return result;
      }
      visitor(result.headerCount + 1, header);
    }
    // Count, descriptor and offset move together, and not before the header has passed every step.
    // Updating them earlier would leave a failing header out of the rest.
    ++result.headerCount;
    std::memcpy(&result.descriptor, message.KVMD(), sizeof result.descriptor);
    result.dataOffset = message.dataOffset();
    if (!all) {
      break;
    }
  }
  // The loop also ends when next fails, which looks the same as the end of the chain until asked
  // here. The item can be null then, and the failure has no kind.
  if (chain.failed()) {
    noteFailure(chain, chain.item() != nullptr ? itemKindOf(*chain.item()) : nullptr, result);
    result.failure.codes = chain;
    return result;
  }
  // Says what the data are instead: the item the chain stopped at is named by its kind if its
  // format is known.
  if (result.headerCount == 0) {
    std::string what = "of a format that no class of the library reads";
    if (chain.item() != nullptr && chain.formatKnown()) {
      const ItemKind* kind = itemKindOf(*chain.item());
      what = std::string("a ") + kind->description() + " (" + kind->className() + ")";
    }
    result.problem = "the message holds no header: its data are " + what;
  }
  return result;
}

std::unique_ptr<UnwrapPrinter> makeUnwrapTextPrinter(std::ostream& out) {
  return std::make_unique<TextPrinter>(out);
}

std::unique_ptr<UnwrapPrinter> makeUnwrapJsonPrinter(std::ostream& out) {
  return std::make_unique<JsonPrinter>(out);
}

} // namespace kvomsg_tool

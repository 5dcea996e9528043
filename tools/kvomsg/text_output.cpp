/*
 * Turns the parts of a message into lines for people, written straight to the stream as each part
 * arrives. A visitor passes the descriptor, the items and the end of the chain on to shared
 * functions, which print one field at a time and choose the form by the field's kind. A held
 * report is replayed through the same visitor, so it gives the same lines as a chain printed while
 * it is read. The item and failure functions can also be called without the visitor.
 */
#include "text_output.hpp"

#include <cstdio>
#include <string>

#include "msgfile.hpp"
#include "printable.hpp"
#include "reasons.hpp"

namespace kvomsg_tool {

namespace {

constexpr std::size_t kNameWidth = 32;
constexpr std::size_t kDumpWidth = 16;

// Offset, sixteen bytes in hexadecimal and the same bytes as characters.
void printDump(const unsigned char* bytes, std::size_t size, std::ostream& out) {
  // A size of zero prints no line at all.
  for (std::size_t line = 0; line < size; line += kDumpWidth) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "    %08zx ", line);
    std::string hex = offset;
    std::string characters;
    // Runs over the full width even past the end, so that the character column stays aligned. With
    // 20 bytes the second line has 4 pairs of digits and 12 blanks of three columns each.
    for (std::size_t at = line; at < line + kDumpWidth; ++at) {
      if (at < size) {
        // Holds a space, two digits and the terminator; an unsigned char never needs more digits.
        char digits[4];
        std::snprintf(digits, sizeof digits, " %02x", bytes[at]);
        hex += digits;
        const unsigned char c = bytes[at];
        // Bytes outside printable ASCII become dots, so that none of them can act on the terminal.
        characters += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '.';
      } else {
        hex += "   ";
      }
    }
    out << hex << "  |" << characters << "|\n";
  }
}

// Data offsets leave out the descriptor, which comes first in the file: with its 364 bytes, data
// offset 172 is file offset 536.
std::string fileOffsets(unsigned offset) {
  return "data offset " + std::to_string(offset) + " (file offset " +
         std::to_string(offset + kDescriptorLength) + ")";
}

void printField(const ShownField& field, bool dumpBytes, std::ostream& out) {
  std::string line = "  ";
  line += field.name;
  // The indent counts towards the width: a name of 10 characters gets 20 blanks, while one of 30
  // or more gets a single blank, so that name and value never touch.
  line.append(line.size() < kNameWidth ? kNameWidth - line.size() : 1, ' ');
  switch (field.value.kind) {
  case FieldKind::Text:
    out << line;
    printQuoted(field.value.data(), field.value.size(), out);
    out << "\n";
    break;
  case FieldKind::Integer:
    out << line << field.value.integer << "\n";
    break;
  case FieldKind::Bytes:
    if (dumpBytes) {
      out << line << field.value.size() << " bytes\n";
      printDump(field.value.data(), field.value.size(), out);
    } else {
      const unsigned char* bytes = field.value.data();
      out << line << hexDigits(std::vector<unsigned char>(bytes, bytes + field.value.size()))
          << "\n";
    }
    break;
  }
}

} // namespace

void printItem(std::size_t number, const ShownItem& item, std::ostream& out, bool first) {
  out << (first ? "" : "\n") << "item " << number << " at " << fileOffsets(item.offset) << ", "
      << item.length << " bytes: ";
  if (item.kind != nullptr) {
    out << item.kind->className() << ", " << item.kind->description() << "\n";
  } else {
    out << "format " << quotedText(item.format) << ", which no class of the library reads\n";
  }
  // Header bytes fit on one line of digits; data that are no header, or of an unknown format, are
  // dumped with their characters.
  const bool dumpBytes = item.kind == nullptr || !item.kind->isHeader();
  for (const ShownField& field : item.fields) {
    printField(field, dumpBytes, out);
  }
}

void printFailure(std::size_t number, const ReadFailure& failure, std::ostream& out) {
  // Without a kind there is no item to name, and the second line alone is printed, below the
  // descriptor's fields.
  if (failure.kind != nullptr) {
    out << "\nitem " << number << " at " << fileOffsets(failure.offset) << ": "
        << failure.className() << ", " << failure.description() << "\n";
  }
  out << "  cannot be read: " << describeCodes(failure.codes) << "\n";
}

namespace {

class TextPrinter : public ChainVisitor {
public:
  explicit TextPrinter(std::ostream& out) : out_(out) {}

  void descriptor(unsigned dataLength, const std::vector<ShownField>& fields) override {
    out_ << "message descriptor, " << kDescriptorLength << " bytes, and " << dataLength
         << " bytes of message data\n\n";
    out_ << "descriptor KVMD\n";
    for (const ShownField& field : fields) {
      printField(field, false, out_);
    }
  }

  void item(std::size_t number, const ShownItem& item) override { printItem(number, item, out_); }

  void finish(const ReadFailure* failure, std::size_t number, unsigned unreadBytes) override {
    if (failure != nullptr) {
      // After a failure the unread bytes are not mentioned, as the failure already explains why
      // reading stopped.
      printFailure(number, *failure, out_);
    } else if (unreadBytes > 0) {
      out_ << "\n" << unreadBytes << " bytes after the application data belong to no item\n";
    }
  }

private:
  std::ostream& out_;
};

} // namespace

std::unique_ptr<ChainVisitor> makeTextPrinter(std::ostream& out) {
  return std::make_unique<TextPrinter>(out);
}

void printText(const ChainReport& report, std::ostream& out) {
  TextPrinter printer(out);
  replayChain(report, printer);
}

} // namespace kvomsg_tool

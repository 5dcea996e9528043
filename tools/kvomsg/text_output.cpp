#include <cstdio>
#include <string>

#include "output.hpp"
#include "reasons.hpp"
#include "msgfile.hpp"

namespace kvomsg_tool {

namespace {

constexpr std::size_t kNameWidth = 32;
constexpr std::size_t kDumpWidth = 16;

// A text in double quotes, with quotes, backslashes and bytes that do not
// print escaped, so that every byte of it shows.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Offset, sixteen bytes in hexadecimal and the same bytes as characters.
void printDump(const std::vector<unsigned char>& bytes, std::ostream& out) {
  for (std::size_t line = 0; line < bytes.size(); line += kDumpWidth) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "    %08zx ", line);
    std::string hex = offset;
    std::string characters;
    for (std::size_t at = line; at < line + kDumpWidth; ++at) {
      if (at < bytes.size()) {
        char digits[4];
        std::snprintf(digits, sizeof digits, " %02x", bytes[at]);
        hex += digits;
        const unsigned char c = bytes[at];
        characters += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '.';
      } else {
        hex += "   ";
      }
    }
    out << hex << "  |" << characters << "|\n";
  }
}

std::string fileOffsets(unsigned offset) {
  return "data offset " + std::to_string(offset) + " (file offset " +
         std::to_string(offset + kDescriptorLength) + ")";
}

void printField(const ShownField& field, bool dumpBytes, std::ostream& out) {
  std::string line = "  ";
  line += field.name;
  line.append(line.size() < kNameWidth ? kNameWidth - line.size() : 1, ' ');
  switch (field.value.kind) {
  case FieldKind::Text:
    out << line << quoted(field.value.text) << "\n";
    break;
  case FieldKind::Integer:
    out << line << field.value.integer << "\n";
    break;
  case FieldKind::Bytes:
    if (dumpBytes) {
      out << line << field.value.bytes.size() << " bytes\n";
      printDump(field.value.bytes, out);
    } else {
      out << line << hexDigits(field.value.bytes) << "\n";
    }
    break;
  }
}

void printItem(std::size_t number, const ShownItem& item, std::ostream& out) {
  out << "\nitem " << number << " at " << fileOffsets(item.offset) << ", " << item.length
      << " bytes: ";
  if (item.kind != nullptr) {
    out << item.kind->className() << ", " << item.kind->description() << "\n";
  } else {
    out << "format " << quoted(item.format) << ", which no class of the library reads\n";
  }
  const bool dumpBytes = item.kind == nullptr || !item.kind->isHeader();
  for (const ShownField& field : item.fields) {
    printField(field, dumpBytes, out);
  }
}

// A failure without an item is the descriptor's: it follows the descriptor's
// fields read before it.
void printFailure(std::size_t number, const ReadFailure& failure, std::ostream& out) {
  if (failure.kind != nullptr) {
    out << "\nitem " << number << " at " << fileOffsets(failure.offset) << ": "
        << failure.className() << ", " << failure.description() << "\n";
  }
  out << "  cannot be read: " << describeCodes(failure.codes) << "\n";
}

class TextPrinter : public ChainPrinter {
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
      printFailure(number, *failure, out_);
    } else if (unreadBytes > 0) {
      out_ << "\n" << unreadBytes << " bytes after the application data belong to no item\n";
    }
  }

private:
  std::ostream& out_;
};

} // namespace

std::unique_ptr<ChainPrinter> makeTextPrinter(std::ostream& out) {
  return std::make_unique<TextPrinter>(out);
}

void printReport(const ChainReport& report, ChainPrinter& printer) {
  printer.descriptor(report.dataLength, report.descriptor);
  for (std::size_t at = 0; at < report.items.size(); ++at) {
    printer.item(at + 1, report.items[at]);
  }
  // Where the reading stopped: at the item that failed, or after the last
  // one read; a failure of the descriptor reads nothing.
  unsigned unread = report.unreadBytes;
  if (report.failed) {
    unread = report.failure.kind == nullptr ? report.dataLength
                                            : report.dataLength - report.failure.offset;
  }
  printer.finish(report.failed ? &report.failure : nullptr, report.items.size() + 1, unread);
}

void printText(const ChainReport& report, std::ostream& out) {
  TextPrinter printer(out);
  printReport(report, printer);
}

} // namespace kvomsg_tool

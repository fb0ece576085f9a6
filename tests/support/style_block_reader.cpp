/*
 * Takes an imported style block apart and turns its records into short text that tests can
 * compare. readStyleBlock copies the global memory, parseStyleBlock checks the header and cuts out
 * the records, and parseStyleRecord splits each into its fixed part, name and sub-records.
 * Malformed input is collected as problem texts beside whatever could be read. dumpRecord works
 * from the kFields table and prints just what differs from a fresh record, so unexpected bytes
 * show up in a comparison.
 */
#include "support/style_block_reader.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace cssfilter::testing {
namespace {

// Has to agree with RecordBuilder::kFixedSize; the name begins at this offset.
constexpr std::size_t kFixedSize = 274;
constexpr std::size_t kHeaderSize = 16;

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

enum class Width { U8, U16, I16, U32, Ansi, Wide };

// One row of the dump table. A field whose stored value equals fresh is left out of the dump; for
// the two text widths, fresh is not consulted and an all-zero field is left out.
struct Field {
  std::size_t offset;
  Width width;
  const char* name;
  std::uint32_t fresh;  // the value of a fresh record
};

// Every field of the fixed part that the import may write, in offset order.
// The length word (0) and the name length (246) are checked structurally.
constexpr Field kFields[] = {
    {4, Width::U16, "kind", 0},
    {8, Width::U16, "basedOn", 0},
    {10, Width::I16, "size", 0},
    {18, Width::I16, "weight", 0},
    {20, Width::U8, "italic", 0},
    {21, Width::U8, "underline", 0},
    {22, Width::U8, "strike", 0},
    {28, Width::Ansi, "face", 0},
    {76, Width::Wide, "wface", 0},
    {142, Width::U32, "color", 0x40000000},
    {146, Width::U32, "back", 0x50000000},
    {150, Width::U16, "pflags", 0},
    {152, Width::I16, "left", 0},
    {154, Width::I16, "right", 0},
    {156, Width::I16, "indent", 0},
    {158, Width::I16, "before", 0},
    {160, Width::I16, "after", 0},
    {162, Width::U16, "spacing", 0},
    {164, Width::U16, "border", 0},
    {166, Width::U16, "bwidth", 0},
    {168, Width::U16, "distance", 0},
    {212, Width::U16, "list", 0},
    {214, Width::U16, "f214", 0},
    {216, Width::U8, "f216", 0},
    {217, Width::U16, "f217", 0},
    {219, Width::U16, "f219", 0},
    {221, Width::U16, "f221", 0},
    {223, Width::U16, "f223", 0},
    {225, Width::U8, "bullet", 0},
    {226, Width::I16, "f226", 0},
    {248, Width::U32, "A", 0},
    {252, Width::U32, "B", 0},
};

// Sizes in bytes: both text widths hold 32 characters, which makes 64 bytes for the wide one.
std::size_t widthOf(Width width) {
  switch (width) {
    case Width::U8: return 1;
    case Width::U16:
    case Width::I16: return 2;
    case Width::U32: return 4;
    case Width::Ansi: return 32;
    case Width::Wide: return 64;
  }
  return 0;
}

// Bytes 0-3 (length) and 246-247 (name length) are not dumped as fields.
bool coveredByField(std::size_t offset) {
  if (offset < 4 || offset == 246 || offset == 247) return true;
  for (const Field& field : kFields) {
    // The end is exclusive: the two-byte field at 217 covers 217 and 218, and 219 belongs to the
    // next one.
    if (offset >= field.offset && offset < field.offset + widthOf(field.width)) return true;
  }
  return false;
}

// Escapes the quote and the backslash as well as unprintable bytes, so the closing quote is
// unambiguous. Byte 0xE9 comes out as \xe9 and a quote as \x22.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out + "\"";
}

// Appends "name=value" to out, or nothing when the field is still fresh.
void dumpField(const StyleRecordView& record, const Field& field, std::string& out) {
  std::string text;
  switch (field.width) {
    case Width::U8:
      if (record.u8(field.offset) == field.fresh) return;
      text = std::to_string(record.u8(field.offset));
      break;
    case Width::U16:
      if (record.u16(field.offset) == field.fresh) return;
      // The fields at 150 and 164 are printed in hex, the other U16 fields in decimal.
      text = field.offset == 150 || field.offset == 164 ? hex(record.u16(field.offset))
                                                        : std::to_string(record.u16(field.offset));
      break;
    case Width::I16:
      // Compared as raw bits but printed signed, so a stored 0xFFF8 appears as -8.
      if (record.u16(field.offset) == field.fresh) return;
      text = std::to_string(record.i16(field.offset));
      break;
    case Width::U32:
      if (record.u32(field.offset) == field.fresh) return;
      text = hex(record.u32(field.offset));
      break;
    case Width::Ansi: {
      std::string name;
      bool any = false;
      // The whole field is examined, not just its first byte, so bytes behind an empty name are
      // still reported.
      for (std::size_t i = 0; i < 32; ++i) any = any || record.bytes[field.offset + i] != 0;
      if (!any) return;
      std::size_t n = 0;
      while (n < 32 && record.bytes[field.offset + n] != 0) ++n;
      name.assign(reinterpret_cast<const char*>(record.bytes.data() + field.offset), n);
      // Bytes after the terminator must stay zero.
      for (std::size_t i = n; i < 32; ++i) {
        if (record.bytes[field.offset + i] != 0) name += "<junk>";
      }
      text = quoted(name);
      break;
    }
    case Width::Wide: {
      bool any = false;
      for (std::size_t i = 0; i < 64; ++i) any = any || record.bytes[field.offset + i] != 0;
      if (!any) return;
      std::string name;
      std::size_t n = 0;
      // The limit of 32 units matters for a full field, which has no terminating zero to stop at.
      while (n < 32 && record.u16(field.offset + 2 * n) != 0) {
        const std::uint16_t unit = record.u16(field.offset + 2 * n);
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
          name += static_cast<char>(unit);
        } else {
          char escape[12];
          std::snprintf(escape, sizeof escape, "\\u%04x", unit);
          name += escape;
        }
        ++n;
      }
      for (std::size_t i = n; i < 32; ++i) {
        if (record.u16(field.offset + 2 * i) != 0) name += "<junk>";
      }
      text = "\"" + name + "\"";
      break;
    }
  }
  // The separator goes before each field except the first, so skipped fields leave no stray
  // blanks.
  if (!out.empty()) out += ' ';
  out += field.name;
  out += '=';
  out += text;
}

// Prints the 32 bytes that follow the 20-byte head of a 52-byte sub-record. The bytes must reach
// offset 52, which dumpRecord ensures by checking the length first.
std::string dumpCell(const ByteVector& sub) {
  auto u16 = [&](std::size_t offset) { return std::to_string(getU16(sub, 20 + offset)); };
  std::string out = "{b=" + u16(0) + "," + u16(2) + "," + u16(4) + "," + u16(6);
  out += " p=" + u16(8) + "," + u16(10) + "," + u16(12) + "," + u16(14);
  out += " bg=" + hex(getU32(sub, 36));
  out += " va=" + std::to_string(sub[40]);
  for (std::size_t i = 41; i < 48; ++i) {
    // Bytes 41 to 47 have no name in the dump, so a nonzero one is shown by its offset after the
    // head: byte 41 appears as @21.
    if (sub[i] != 0) out += " @" + std::to_string(i - 20) + "=" + hex(sub[i]);
  }
  out += " fl=" + hex(getU32(sub, 48)) + "}";
  return out;
}

}  // namespace

std::uint8_t StyleRecordView::u8(std::size_t offset) const {
  if (offset >= bytes.size()) throw std::out_of_range("u8");
  return bytes[offset];
}

std::u16string StyleRecordView::name() const {
  std::u16string text;
  const std::size_t n = nameLength();
  // The name length counts bytes, so 6 gives the units at 274, 276 and 278. An odd last byte is
  // ignored.
  for (std::size_t i = 0; i + 1 < n; i += 2) text += static_cast<char16_t>(u16(kFixedSize + i));
  return text;
}

std::string StyleRecordView::asciiName() const {
  std::string text;
  // Units outside ASCII all become '?', so different names can look the same here.
  for (char16_t unit : name()) text += unit < 0x80 ? static_cast<char>(unit) : '?';
  return text;
}

// Returns the first exact match, or null. The pointer refers into records, so it is valid only
// while this view lives and its records are unchanged.
const StyleRecordView* StyleBlockView::find(const std::string& asciiName) const {
  for (const StyleRecordView& record : records) {
    if (record.asciiName() == asciiName) return &record;
  }
  return nullptr;
}

// Splits one record. The bytes are kept even when a problem is found, and problems may be null if
// the caller does not want the reports.
StyleRecordView parseStyleRecord(const ByteVector& bytes, std::vector<std::string>* problems) {
  auto report = [&](const std::string& problem) {
    if (problems != nullptr) problems->push_back(problem);
  };
  StyleRecordView record;
  record.bytes = bytes;
  if (bytes.size() < kFixedSize) {
    report("shorter than the fixed part");
    return record;
  }
  const std::size_t length = bytes.size();
  // A wrong length word is only reported, because the bounds below use the real size.
  if (getU32(bytes, 0) != length) report("length word differs from the record size");
  // Sub-records start right after the name: with a name length of 6 the first is at 280, and a
  // record of 300 bytes has room for one of 20.
  std::size_t sub = kFixedSize + record.nameLength();
  if (sub > length) {
    report("name reaches past the record");
    return record;
  }
  while (sub < length) {
    if (length - sub < 20) {
      report("ends inside a sub-record head");
      break;
    }
    const std::uint32_t subLength = getU32(bytes, sub);
    // The lower limit also keeps the loop moving, since a length of 0 would leave sub where it is.
    // Comparing with the remaining bytes avoids an addition that could overflow.
    if (subLength < 20 || subLength > length - sub) {
      report("sub-record of bad length " + std::to_string(subLength));
      break;
    }
    SubRecordView subRecord;
    subRecord.bytes.assign(bytes.begin() + sub, bytes.begin() + sub + subLength);
    record.subRecords.push_back(std::move(subRecord));
    sub += subLength;
  }
  return record;
}

StyleBlockView parseStyleBlock(const ByteVector& bytes) {
  StyleBlockView view;
  view.bytes = bytes;
  if (bytes.size() < kHeaderSize) {
    view.problems.push_back("block shorter than its header");
    return view;
  }
  view.size = getU32(bytes, 0);
  view.headerSize = getU32(bytes, 4);
  view.constant = getU32(bytes, 8);
  view.count = getU32(bytes, 12);
  if (view.size != bytes.size()) {
    view.problems.push_back("size word " + std::to_string(view.size) + " but block of " +
                            std::to_string(bytes.size()) + " bytes");
  }
  if (view.headerSize != kHeaderSize) view.problems.push_back("header size word not 16");
  if (view.constant != 100) view.problems.push_back("constant word not 100");

  // Follows the stored header size even if it was reported as wrong, so the records are looked for
  // where the block says they are.
  std::size_t offset = view.headerSize;
  for (std::uint32_t i = 0; i < view.count; ++i) {
    const std::string where = "record " + std::to_string(i + 1);
    // Passing this check puts both length fields inside the block and keeps the subtraction below
    // from wrapping.
    if (offset + kFixedSize > bytes.size()) {
      view.problems.push_back(where + " starts past the block");
      return view;
    }
    const std::uint32_t length = getU32(bytes, offset);
    const std::uint16_t nameLength = getU16(bytes, offset + 246);
    // A record must hold its fixed part and name and fit in the rest of the block. Otherwise the
    // start of the next record is unknown, so parsing stops with the records read so far.
    if (length < kFixedSize + nameLength || length > bytes.size() - offset) {
      view.problems.push_back(where + " has a bad length " + std::to_string(length));
      return view;
    }
    ByteVector bytesOfRecord(bytes.begin() + offset, bytes.begin() + offset + length);
    std::vector<std::string> recordProblems;
    StyleRecordView record = parseStyleRecord(bytesOfRecord, &recordProblems);
    for (const std::string& problem : recordProblems) view.problems.push_back(where + ": " + problem);
    view.records.push_back(std::move(record));
    offset += length;
  }
  // The records must fill the block exactly: one record of 280 bytes after the 16-byte header ends
  // at 296.
  if (offset != bytes.size()) {
    view.problems.push_back("records end at " + std::to_string(offset) + " of " +
                            std::to_string(bytes.size()));
  }
  return view;
}

// Parses a copy, so the view stays usable after the caller frees the block.
StyleBlockView readStyleBlock(HGLOBAL block) {
  const std::size_t size = GlobalSize(block);
  ByteVector bytes(size);
  const void* data = GlobalLock(block);
  if (data == nullptr) throw std::runtime_error("GlobalLock failed");
  if (size != 0) std::memcpy(bytes.data(), data, size);
  GlobalUnlock(block);
  return parseStyleBlock(bytes);
}

// Prints the changed fields in table order, then unnamed nonzero bytes, then the sub-records after
// a bar. A default RecordBuilder record gives "kind=1 list=1", as its two colour values equal the
// fresh ones.
std::string dumpRecord(const StyleRecordView& record) {
  std::string out;
  if (record.bytes.size() < kFixedSize) return "<short record>";
  for (const Field& field : kFields) dumpField(record, field, out);
  // Anything written outside the known fields.
  for (std::size_t i = 0; i < kFixedSize; ++i) {
    if (record.bytes[i] != 0 && !coveredByField(i)) {
      out += " @" + std::to_string(i) + "=" + hex(record.bytes[i]);
    }
  }
  if (!record.subRecords.empty()) out += " |";
  for (const SubRecordView& sub : record.subRecords) {
    out += ' ';
    out += std::to_string(sub.type()) + "(" + std::to_string(sub.first()) + "," +
           std::to_string(sub.second()) + "," + std::to_string(sub.third());
    // A 24-byte sub-record has one value after its head, so type 1 with 0, 3, 0 and value 9 prints
    // as 1(0,3,0;9). Length 20 is a bare head, 52 goes to dumpCell, and other lengths are named in
    // the text.
    if (sub.length() == 24) {
      out += ";" + std::to_string(sub.value()) + ")";
    } else {
      out += ")";
      if (sub.length() == 52) {
        out += dumpCell(sub.bytes);
      } else if (sub.length() != 20) {
        out += "<length " + std::to_string(sub.length()) + ">";
      }
    }
  }
  // A record with nothing to show still yields a visible mark.
  if (out.empty()) return "-";
  // When no named field was printed, the text begins with the blank of the next part, which is
  // dropped here.
  if (out[0] == ' ') out.erase(0, 1);
  return out;
}

}  // namespace cssfilter::testing

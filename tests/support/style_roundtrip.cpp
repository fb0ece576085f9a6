#include "support/style_roundtrip.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/host_file.h"

namespace cssfilter::testing {
namespace {

using Flags = StyleField::Flags;

constexpr std::uint32_t kNoList = 1;
constexpr std::uint32_t kListTypeFlag = 1u << 11;
constexpr std::uint32_t kNoBackColor = 0x50000000;

std::uint32_t rawValue(const ByteVector& record, const StyleField& field) {
  std::uint32_t value = 0;
  for (std::size_t i = field.width; i-- > 0;) value = (value << 8) | record.at(field.offset + i);
  return field.mask != 0 ? value & field.mask : value;
}

std::string rawText(const ByteVector& record, const StyleField& field) {
  std::string text;
  for (std::size_t i = 0; i < field.width && record.at(field.offset + i) != 0; ++i) {
    text.push_back(static_cast<char>(record[field.offset + i]));
  }
  return text;
}

void storeValue(ByteVector& record, const StyleField& field, std::uint32_t value) {
  if (field.text) {
    for (std::size_t i = 0; i < field.width; ++i) record.at(field.offset + i) = 0;
    return;
  }
  std::uint32_t whole = 0;
  for (std::size_t i = field.width; i-- > 0;) whole = (whole << 8) | record.at(field.offset + i);
  whole = field.mask != 0 ? (whole & ~field.mask) | (value & field.mask) : value;
  for (std::size_t i = 0; i < field.width; ++i) record[field.offset + i] = static_cast<std::uint8_t>(whole >> (8 * i));
}

bool sameValue(const ByteVector& a, const ByteVector& b, const StyleField& field) {
  return field.text ? rawText(a, field) == rawText(b, field) : rawValue(a, field) == rawValue(b, field);
}

std::u16string nameOf(const ByteVector& record) {
  std::u16string name;
  const std::size_t units = getU16(record, 246) / 2;
  for (std::size_t i = 0; i < units && 274 + 2 * i + 1 < record.size(); ++i) {
    const char16_t unit = static_cast<char16_t>(getU16(record, 274 + 2 * i));
    if (unit == 0) break;
    name.push_back(unit);
  }
  return name;
}

std::u16string asciiFolded(std::u16string text, bool upper) {
  for (char16_t& unit : text) {
    if (upper && unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    if (!upper && unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  return text;
}

}  // namespace

const std::vector<StyleField>& styleFields() {
  // name, offset, width, mask, text, flag word, flag bit, none, alias, means,
  // character, none unstated, decoration line, reduced in paragraphs, reset
  // to, reduction group
  static const std::vector<StyleField> fields = {
      {"fontSize", 10, 2, 0, false, Flags::Character, 0x2, 0, 0, 0, true, true, false, true, 0, 0},
      {"fontWeight", 18, 2, 0, false, Flags::Character, 0x4, 0, 0, 0, true, true, false, true, 0, 0},
      {"italic", 20, 1, 0, false, Flags::Character, 0x8, 0, 0, 0, true, false, false, false, 0, 0},
      {"underline", 21, 1, 0, false, Flags::Character, 0x10, 0, 0, 0, true, false, true, false, 0, 1},
      {"strikeThrough", 22, 1, 0, false, Flags::Character, 0x20, 0, 0, 0, true, false, true, false, 0, 1},
      {"face", 28, 32, 0, true, Flags::Character, 0x1, 0, 0, 0, true, true, false, true, 0, 0},
      {"color", 142, 4, 0, false, Flags::Character, 0x80, 0x40000000, 0, 0, true, true, false, false, 0, 0},
      {"background", 146, 4, 0, false, Flags::Character, 0x100, kNoBackColor, 0x80000000, kNoBackColor, true, true, false, true,
       0x80000000, 0},
      {"align", 150, 2, 0xC000, false, Flags::Paragraph, 1u << 0, 0, 0, 0, false, false, false, false, 0, 2},
      {"keepTogether", 150, 2, 0x0001, false, Flags::Paragraph, 1u << 20, 0, 0, 0, false, false, false, false, 0, 2},
      {"keepWithNext", 150, 2, 0x0008, false, Flags::Paragraph, 1u << 20, 0, 0, 0, false, false, false, false, 0, 2},
      {"pageBreakBefore", 150, 2, 0x0010, false, Flags::Paragraph, 1u << 20, 0, 0, 0, false, false, false, false, 0, 2},
      {"widowControl", 150, 2, 0x00E0, false, Flags::Paragraph, 1u << 20, 0, 0, 0, false, false, false, false, 0, 2},
      {"leftIndent", 152, 2, 0, false, Flags::Paragraph, 1u << 1, 0, 0, 0, false, false, false, false, 0, 0},
      {"rightIndent", 154, 2, 0, false, Flags::Paragraph, 1u << 2, 0, 0, 0, false, false, false, false, 0, 0},
      {"firstIndent", 156, 2, 0, false, Flags::Paragraph, 1u << 3, 0, 0, 0, false, false, false, false, 0, 0},
      {"spaceBefore", 158, 2, 0, false, Flags::Paragraph, 1u << 4, 0, 0, 0, false, false, false, false, 0, 0},
      {"spaceAfter", 160, 2, 0, false, Flags::Paragraph, 1u << 5, 0, 0, 0, false, false, false, false, 0, 0},
      // 100 % is normal spacing, which the export writes as no line height
      // when the style has a base.
      {"lineSpacing", 162, 2, 0, false, Flags::Paragraph, 1u << 6, 0, 100, 0, false, false, false, false, 0, 0},
      {"border", 164, 2, 0, false, Flags::Paragraph, 1u << 7, 0, 0, 0, false, false, false, false, 0, 0},
      {"borderWidth", 166, 2, 0, false, Flags::Paragraph, 1u << 8, 0, 0, 0, false, false, false, false, 0, 0},
      {"borderDistance", 168, 2, 0, false, Flags::None, 0, 0, 0, 0, false, false, false, false, 0, 0},
      // The import leaves the type at 0 when no list is declared.
      {"listType", 212, 2, 0, false, Flags::Paragraph, 1u << 11, kNoList, 0, kNoList, false, false, false, false, kNoList, 0},
      {"list214", 214, 2, 0, false, Flags::Paragraph, 1u << 12, 0, 0, 0, false, false, false, false, 0, 0},
      {"list216", 216, 1, 0, false, Flags::Paragraph, 1u << 18, 0, 0, 0, false, false, false, false, 0, 0},
      {"list219", 219, 2, 0, false, Flags::Paragraph, 1u << 19, 0, 0, 0, false, false, false, false, 0, 0},
      {"list223", 223, 2, 0, false, Flags::Paragraph, 1u << 15, 0, 0, 0, false, false, false, false, 0, 0},
      {"bullet", 225, 1, 0, false, Flags::Paragraph, 1u << 16, 0, 0, 0, false, false, false, false, 0, 0},
      {"list226", 226, 2, 0, false, Flags::Paragraph, 1u << 16, 0, 0, 0, false, false, false, false, 0, 0},
  };
  return fields;
}

std::string fieldValue(const StyleRecordView& record, const StyleField& field, std::uint16_t kind) {
  bool stated = true;
  if (field.flagWord == Flags::Character) stated = (record.charFlags() & field.flagBit) != 0;
  if (field.flagWord == Flags::Paragraph) stated = (record.paraFlags() & field.flagBit) != 0;
  const bool paragraph = kind != 2;
  if (!stated && !paragraph) return "absent";
  if (field.text) {
    const std::string text = stated ? rawText(record.bytes, field) : std::string();
    return text.empty() && !paragraph ? "absent" : "'" + text + "'";
  }
  std::uint32_t value = stated ? rawValue(record.bytes, field) : field.none;
  if (value == field.alias) value = field.means;
  if (value == field.none && field.noneUnstated && !paragraph) return "absent";
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

std::string decorationValue(const StyleRecordView& record, std::uint16_t kind) {
  std::string lines;
  bool stated = false;
  for (const StyleField& field : styleFields()) {
    if (!field.decorationLine) continue;
    const std::string value = fieldValue(record, field, kind);
    if (value == "absent") continue;
    stated = true;
    if (value != "0x0") lines += lines.empty() ? field.name : std::string("+") + field.name;
  }
  if (!stated) return "absent";
  return lines.empty() ? "none" : lines;
}

ByteVector hostDocumentFrom(const StyleBlockView& imported) {
  DocumentBuilder document;
  document.add(RecordBuilder(u"[Normal]", 1));
  for (const StyleRecordView& record : imported.records) {
    RecordBuilder host(record.name(), record.kind());
    for (std::size_t offset = 4; offset < RecordBuilder::kFixedSize; ++offset) {
      if (offset != 246 && offset != 247) host.u8(offset, record.u8(offset));
    }
    if ((record.paraFlags() & kListTypeFlag) == 0) host.u16(212, kNoList);
    ByteVector tail;
    for (const SubRecordView& sub : record.subRecords) tail.insert(tail.end(), sub.bytes.begin(), sub.bytes.end());
    document.add(host.tail(tail));
  }
  return document.bytes();
}

Trip exportAndImport(const ByteVector& document) {
  Trip trip;
  HGLOBAL host = toGlobal(document);
  HGLOBAL text = nullptr;
  std::uint32_t length = 0;
  trip.status = QM_Export(host, memoryMode(), &text, nullptr, &length);
  GlobalFree(host);
  if (trip.status != 0) return trip;
  trip.text = textOfGlobal(text);
  GlobalFree(text);
  if (trip.text.empty()) return trip;
  HGLOBAL block = nullptr;
  trip.status = QM_Import(nullptr, nullptr, trip.text.c_str(), &block, nullptr, nullptr);
  if (trip.status != 0) return trip;
  trip.records = readStyleBlock(block);
  GlobalFree(block);
  return trip;
}

void keepExportedText(const std::string& name, const std::string& text) {
  const char* directory = std::getenv("CSSFILTER_EXPORT_TEXT_DIR");
  if (directory == nullptr || *directory == 0) return;
  std::ofstream out(std::string(directory) + "/" + name, std::ios::binary | std::ios::app);
  out << text;
}

const StyleRecordView* findRecord(const StyleBlockView& block, const std::u16string& name) {
  for (const StyleRecordView& record : block.records) {
    if (record.name() == name) return &record;
  }
  return nullptr;
}

std::u16string nameAfterTrip(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& unit : out) {
    if (unit == u' ') unit = u'_';
  }
  return out;
}

std::vector<std::vector<bool>> fieldsLeftOut(const std::vector<ByteVector>& styles) {
  const std::vector<StyleField>& fields = styleFields();
  std::vector<ByteVector> work = styles;
  std::vector<std::vector<bool>> leftOut(work.size(), std::vector<bool>(fields.size(), false));
  bool normalFound = false;
  for (std::size_t i = 0; i < work.size(); ++i) {
    ByteVector& record = work[i];
    const std::uint16_t kind = getU16(record, 4);
    if (getU16(record, 246) < 3 || getU16(record, 274) == 0 || (kind != 1 && kind != 2)) continue;
    if (!normalFound && asciiFolded(nameOf(record), true) == u"[NORMAL]") {
      normalFound = true;
      continue;
    }
    const auto basedOn = static_cast<std::int16_t>(getU16(record, 8));
    if (basedOn <= 1 || static_cast<std::size_t>(basedOn) > work.size()) continue;
    const std::size_t baseIndex = static_cast<std::size_t>(basedOn) - 1;
    if (asciiFolded(nameOf(work[baseIndex]), false) == u"body") continue;
    // The base as it is now (reduced already when it came earlier); a copy,
    // since it may be this very record.
    const ByteVector base = work[baseIndex];
    // A field of a group is reset only when every field of the group is
    // equal; all are compared before any is reset.
    std::vector<bool> equal(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) equal[f] = sameValue(record, base, fields[f]);
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const StyleField& field = fields[f];
      if (kind == 1 && !field.reducedInParagraphs) continue;
      bool reset = equal[f];
      for (std::size_t g = 0; g < fields.size(); ++g) {
        if (field.reductionGroup != 0 && fields[g].reductionGroup == field.reductionGroup) reset = reset && equal[g];
      }
      if (!reset) continue;
      leftOut[i][f] = true;
      if (field.text) {
        for (std::size_t b = 76; b < 140; ++b) record[b] = 0;
      }
      storeValue(record, field, field.resetTo);
      if (field.flagWord == Flags::Character) putU32(record, 248, getU32(record, 248) & ~field.flagBit);
    }
  }
  return leftOut;
}

}  // namespace cssfilter::testing

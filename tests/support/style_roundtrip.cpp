/*
 * Joins the library's field table with the local exceptions in kReadings into one list, built once
 * by styleFields(), whose positions also index the rows that fieldsLeftOut() returns.
 * exportAndImport() turns a host document into text and then into parsed records, and
 * hostDocumentFrom() turns those records back into a document, so a second trip can start from the
 * first one's result. fieldValue() and decorationValue() put a record's fields into a text form
 * that can be compared. fieldsLeftOut() replays the based-on reduction on its own copy of the
 * styles, in table order, because each reset changes what later styles are compared with.
 */
#include "support/style_roundtrip.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/host_file.h"

namespace cssfilter::testing {
namespace {

using host::FieldRow;
using host::RecordFieldId;
namespace rec = host::record;

// Used on both sides: kReadings turns a 0 list type into this value, and hostDocumentFrom() stores
// it where the flag bit is clear, so the two read alike.
constexpr std::uint32_t kNoList = 1;

// What the comparison needs to know that the field table does not say.  A
// field not named here holds its raw value, 0 when a paragraph style's flag
// bit is clear.
constexpr FieldReading kReadings[] = {
    {.id = RecordFieldId::FontSize, .noneUnstated = true, .reducedInParagraphs = true},
    // The weight is compared as the number it is (WeightNumber, the same bytes).
    {.id = RecordFieldId::Weight, .compared = false},
    {.id = RecordFieldId::WeightNumber, .noneUnstated = true, .reducedInParagraphs = true},
    {.id = RecordFieldId::Underline, .decorationLine = true},
    {.id = RecordFieldId::StrikeThrough, .decorationLine = true},
    {.id = RecordFieldId::Face, .noneUnstated = true, .reducedInParagraphs = true},
    // The export writes the ANSI face.
    {.id = RecordFieldId::WideFace, .compared = false},
    {.id = RecordFieldId::TextColor, .none = host::kNoTextColor, .noneUnstated = true},
    {.id = RecordFieldId::BackColor,
     .none = host::kNoBackColor,
     .alias = host::kNoBackColorAlt,
     .means = host::kNoBackColor,
     .noneUnstated = true,
     .reducedInParagraphs = true,
     .resetTo = host::kNoBackColorAlt},
    // 100 % is normal spacing, which the export writes as no line height
    // when the style has a base.
    {.id = RecordFieldId::LineSpacing, .alias = 100, .means = 0},
    // The import leaves the type at 0 when no list is declared.
    {.id = RecordFieldId::ListType, .none = kNoList, .alias = 0, .means = kNoList, .resetTo = kNoList},
    // Neither the export nor the import writes these two list fields.
    {.id = RecordFieldId::List217, .compared = false},
    {.id = RecordFieldId::List221, .compared = false},
};

// A field without an entry in kReadings gets the defaults: it is compared, its "none" and reset
// values are 0, and its alias maps 0 to 0, which changes nothing.
FieldReading readingOf(RecordFieldId id) {
  for (const FieldReading& reading : kReadings) {
    if (reading.id == id) return reading;
  }
  return FieldReading{.id = id};
}

// `part`: the row is one of the parts of a field of host::kStyleFields,
// named with that field's key unless its own key begins with it.
void addField(std::vector<StyleField>& fields, const FieldRow& row, bool part) {
  const FieldReading reading = readingOf(row.id);
  if (!reading.compared) return;
  std::string name = row.key;
  if (part) {
    const std::string group = host::fieldRow(row.group).key;
    if (name.compare(0, group.size(), group) != 0) name = group + "." + name;
  }
  fields.push_back(StyleField{reading, name, row.word == host::FlagWord::Character});
}

bool isStyleField(RecordFieldId id) {
  for (const RecordFieldId listed : host::kStyleFields) {
    if (listed == id) return true;
  }
  return false;
}

const FieldRow& rowOf(const StyleField& field) { return host::fieldRow(field.id); }
bool isText(const FieldRow& row) { return row.form == host::FieldForm::AnsiText; }

// Reads little-endian, from the last byte down, without sign extension: the bytes 10 FF give
// 0xff10, not -240. A row with `bits` is masked but not shifted, so its value keeps its bit
// position.
std::uint32_t rawValue(const ByteVector& record, const FieldRow& row) {
  std::uint32_t value = 0;
  for (std::size_t i = row.width; i-- > 0;) value = (value << 8) | record.at(row.offset + i);
  return row.bits != 0 ? value & row.bits : value;
}

// Ends at the first zero byte or at the field's full width, so a text that fills the field needs
// no terminator and bytes after a terminator never count.
std::string rawText(const ByteVector& record, const FieldRow& row) {
  std::string text;
  for (std::size_t i = 0; i < row.width && record.at(row.offset + i) != 0; ++i) {
    text.push_back(static_cast<char>(record[row.offset + i]));
  }
  return text;
}

// A text field is cleared whatever `value` is; only numeric fields take it.
void storeValue(ByteVector& record, const FieldRow& row, std::uint32_t value) {
  if (isText(row)) {
    for (std::size_t i = 0; i < row.width; ++i) record.at(row.offset + i) = 0;
    return;
  }
  std::uint32_t whole = 0;
  for (std::size_t i = row.width; i-- > 0;) whole = (whole << 8) | record.at(row.offset + i);
  // Keeps the neighbours that share these bytes: with bits 0x0f, a stored 0xa5 and value 0x02 give
  // 0xa2.
  whole = row.bits != 0 ? (whole & ~std::uint32_t{row.bits}) | (value & row.bits) : value;
  for (std::size_t i = 0; i < row.width; ++i) record[row.offset + i] = static_cast<std::uint8_t>(whole >> (8 * i));
}

// Compares stored contents only, without flag bits or aliases: line spacings 0 and 100 differ
// here, although fieldValue() gives both as 0x0.
bool sameValue(const ByteVector& a, const ByteVector& b, const FieldRow& row) {
  return isText(row) ? rawText(a, row) == rawText(b, row) : rawValue(a, row) == rawValue(b, row);
}

// Whether the reduction resets `a` and `b` only together.
bool resetTogether(const StyleField& a, const StyleField& b) {
  return (a.decorationLine && b.decorationLine) || rowOf(a).offset == rowOf(b).offset;
}

// NameLength counts bytes, so 18 allows 9 code units. Reading also ends at a zero unit or at the
// end of the record, so a length that is too large does not read past it.
std::u16string nameOf(const ByteVector& record) {
  std::u16string name;
  const std::size_t units = getU16(record, rec::NameLength) / 2;
  for (std::size_t i = 0; i < units && rec::kFixedSize + 2 * i + 1 < record.size(); ++i) {
    const char16_t unit = static_cast<char16_t>(getU16(record, rec::kFixedSize + 2 * i));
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
  static const std::vector<StyleField> fields = [] {
    std::vector<StyleField> out;
    for (const RecordFieldId id : host::kStyleFields) {
      addField(out, host::fieldRow(id), false);
      for (const FieldRow& row : host::kRecordFields) {
        // A part that kStyleFields lists itself is skipped here, or it would appear twice in the
        // list.
        if (row.group == id && row.id != id && !isStyleField(row.id)) addField(out, row, true);
      }
    }
    return out;
  }();
  return fields;
}

// `kind` decides the reading, not the record's own kind word. Anything other than a character
// style is treated as a paragraph style and never gives "absent".
std::string fieldValue(const StyleRecordView& record, const StyleField& field, std::uint16_t kind) {
  const FieldRow& row = rowOf(field);
  bool stated = true;
  if (row.word == host::FlagWord::Character) stated = (record.charFlags() & row.flag) != 0;
  if (row.word == host::FlagWord::Paragraph) stated = (record.paraFlags() & row.flag) != 0;
  const bool paragraph = kind != rec::kCharacterStyle;
  if (!stated && !paragraph) return "absent";
  if (isText(row)) {
    const std::string text = stated ? rawText(record.bytes, row) : std::string();
    return text.empty() && !paragraph ? "absent" : "'" + text + "'";
  }
  std::uint32_t value = stated ? rawValue(record.bytes, row) : field.none;
  // The alias must be replaced before the "none" test: a character style's kNoBackColorAlt first
  // becomes kNoBackColor and only then counts as "absent".
  if (value == field.alias) value = field.means;
  if (value == field.none && field.noneUnstated && !paragraph) return "absent";
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// A line stated as off still counts as stated: underline on with strike-through 0 gives only the
// underline's name, and both at 0 give "none".
std::string decorationValue(const StyleRecordView& record, std::uint16_t kind) {
  std::string lines;
  bool stated = false;
  for (const StyleField& field : styleFields()) {
    if (!field.decorationLine) continue;
    const std::string value = fieldValue(record, field, kind);
    if (value == "absent") continue;
    stated = true;
    if (value != "0x0") lines += lines.empty() ? field.name : "+" + field.name;
  }
  if (!stated) return "absent";
  return lines.empty() ? "none" : lines;
}

ByteVector hostDocumentFrom(const StyleBlockView& imported) {
  DocumentBuilder document;
  document.add(RecordBuilder(u"[Normal]", 1));
  for (const StyleRecordView& record : imported.records) {
    RecordBuilder stored(record.name(), record.kind());
    // The length word before Kind and the two name length bytes are not copied, since the stored
    // name has a zero code unit that the imported one lacks.
    for (std::size_t offset = rec::Kind; offset < rec::kFixedSize; ++offset) {
      if (offset != rec::NameLength && offset != rec::NameLength + 1) stored.u8(offset, record.u8(offset));
    }
    // Has to follow the byte loop, which would otherwise overwrite it with the imported value.
    if ((record.paraFlags() & host::paraflag::ListType) == 0) stored.u16(rec::ListType, kNoList);
    ByteVector tail;
    for (const SubRecordView& sub : record.subRecords) tail.insert(tail.end(), sub.bytes.begin(), sub.bytes.end());
    document.add(stored.tail(tail));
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
  // An empty export ends the trip with status 0 and no records; the import is not called.
  if (trip.text.empty()) return trip;
  HGLOBAL block = nullptr;
  trip.status = QM_Import(nullptr, nullptr, trip.text.c_str(), &block, nullptr, nullptr);
  if (trip.status != 0) return trip;
  // The view holds a copy of the bytes, so the block can be freed right after.
  trip.records = readStyleBlock(block);
  GlobalFree(block);
  return trip;
}

// Appending lets several calls with one name collect in one file, also across runs. The directory
// must already exist; if the file cannot be opened, the text is dropped silently.
void keepExportedText(const std::string& name, const std::string& text) {
  const char* directory = std::getenv("CSSFILTER_EXPORT_TEXT_DIR");
  if (directory == nullptr || *directory == 0) return;
  std::ofstream out(std::string(directory) + "/" + name, std::ios::binary | std::ios::app);
  out << text;
}

// The match is exact, letter case included, and the first one wins. The pointer leads into
// `block.records`, so it is valid only while that block lives unchanged.
const StyleRecordView* findRecord(const StyleBlockView& block, const std::u16string& name) {
  for (const StyleRecordView& record : block.records) {
    if (record.name() == name) return &record;
  }
  return nullptr;
}

// Different names can become one: "a b" and "a_b" both give "a_b".
std::u16string nameAfterTrip(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& unit : out) {
    if (unit == u' ') unit = u'_';
  }
  return out;
}

// The result has one row per style and one column per entry of styleFields(). Styles that the loop
// skips keep a row of false.
std::vector<std::vector<bool>> fieldsLeftOut(const std::vector<ByteVector>& styles) {
  const std::vector<StyleField>& fields = styleFields();
  std::vector<ByteVector> work = styles;
  std::vector<std::vector<bool>> leftOut(work.size(), std::vector<bool>(fields.size(), false));
  bool normalFound = false;
  for (std::size_t i = 0; i < work.size(); ++i) {
    ByteVector& record = work[i];
    const std::uint16_t kind = getU16(record, rec::Kind);
    if (getU16(record, rec::NameLength) < 3 || getU16(record, rec::kFixedSize) == 0 ||
        (kind != rec::kParagraphStyle && kind != rec::kCharacterStyle)) {
      continue;
    }
    // Only the first "[Normal]", in any ASCII letter case, is passed over; a later one is reduced
    // like other styles.
    if (!normalFound && asciiFolded(nameOf(record), true) == u"[NORMAL]") {
      normalFound = true;
      continue;
    }
    const auto basedOn = static_cast<std::int16_t>(getU16(record, rec::BasedOn));
    // BasedOn counts from 1, so 2 means work[1]. Zero, negative numbers, 1 and numbers beyond the
    // table leave the style unreduced.
    if (basedOn <= 1 || static_cast<std::size_t>(basedOn) > work.size()) continue;
    const std::size_t baseIndex = static_cast<std::size_t>(basedOn) - 1;
    if (asciiFolded(nameOf(work[baseIndex]), false) == u"body") continue;
    // The base as it is now (reduced already when it came earlier); a copy,
    // since it may be this very record.
    const ByteVector base = work[baseIndex];
    // Fields reset together are reset only when all of them are equal; all
    // are compared before any is reset.
    std::vector<bool> equal(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) equal[f] = sameValue(record, base, rowOf(fields[f]));
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const StyleField& field = fields[f];
      if (kind == rec::kParagraphStyle && !field.reducedInParagraphs) continue;
      // Reads `equal`, not the record, so resets already made in this loop do not matter. If
      // underline matches the base but strike-through does not, neither is reset.
      bool reset = equal[f];
      for (std::size_t g = 0; g < fields.size(); ++g) {
        if (resetTogether(field, fields[g])) reset = reset && equal[g];
      }
      if (!reset) continue;
      leftOut[i][f] = true;
      const FieldRow& row = rowOf(field);
      // Later styles see this reset value. With A at size -240, B based on A and C based on B,
      // both also -240, B is reset to 0, so C no longer equals its base and keeps its size.
      storeValue(record, row, field.resetTo);
      if (row.word == host::FlagWord::Character) {
        putU32(record, rec::CharFlags, getU32(record, rec::CharFlags) & ~row.flag);
      }
    }
  }
  return leftOut;
}

}  // namespace cssfilter::testing

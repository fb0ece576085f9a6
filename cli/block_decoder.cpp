/*
 * Decodes a HostStyleBlock or a HostDocumentBlock and shows it as a table or as JSON. The
 * constructor of BlockWalk checks the header and settles where the records lie; walk then steps
 * from record to record, decodeRecord turns each into fields and sub-records, and a visitor
 * receives it, so a block can be written out without holding all its records. A Field carries both
 * a JSON value and a display text, settled while decoding, and the writers pick one of them. The
 * table needs column widths measured beforehand, by BlockWalk::check or over the collected
 * records. Bytes that do not hold together raise MalformedBlock.
 */
#include "block_decoder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "block_format.h"
#include "host/blocks.h"
#include "text_codec.h"
#include "text_sink.h"

namespace cssfilter_cli {
namespace {

namespace R = host::record;

// Ten characters and the closing zero fit the buffer for any 32-bit value.
std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08" PRIX32, v);
  return buf;
}

// Twips as points: exact, at most two decimals (a twip is 0.05 pt).
std::string pointsNumber(long twips) {
  // A twip is five hundredths of a point, so whole numbers suffice and nothing is rounded: 211
  // twips are 1055 hundredths, "10.55".
  long hundredths = twips * 5;
  // The sign is taken off first because the whole part may be 0: -1 twip is -5 hundredths and must
  // read "-0.05", while -5 / 100 alone would lose the minus.
  std::string sign = hundredths < 0 ? "-" : "";
  long a = hundredths < 0 ? -hundredths : hundredths;
  std::string text = sign + std::to_string(a / 100);
  long frac = a % 100;
  if (frac != 0) {
    char buf[4];
    // Two digits keep the leading zero of 5 hundredths, "05". A trailing zero is dropped, so 50
    // becomes "5"; 00 does not get here.
    std::snprintf(buf, sizeof buf, "%02ld", frac);
    std::string f = buf;
    if (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text;
}
// Whole points stay integers in the JSON, 240 twips giving 12 and not 12.0; 211 twips give 10.55.
Json pointsJson(long twips) {
  if (twips % 20 == 0) return twips / 20;
  return static_cast<double>(twips * 5) / 100.0;
}
Field points(std::string key, long twips) {
  return {std::move(key), pointsJson(twips), pointsNumber(twips) + "pt"};
}
Field flag(std::string key, bool on) { return {std::move(key), on, on ? "yes" : "no"}; }
Field number(std::string key, long v, std::string unit = "") {
  return {std::move(key), v, std::to_string(v) + unit};
}
// A null word stands for a code without a name. The number is then shown in its place, in the JSON
// as well, so the value is not lost.
Field word(std::string key, const char *w, long code) {
  if (w) return {std::move(key), w, w};
  return {std::move(key), code, "code " + std::to_string(code)};
}

// A COLORREF as "#rrggbb"; the "none" markers as null; anything with a
// high byte other than a marker as its number.
Field color(std::string key, std::uint32_t v, std::uint32_t none, std::uint32_t none2) {
  // Fields with a single marker pass it twice. The markers are tested before the high byte, so
  // that one with a high byte set still reads as "none".
  if (v == none || v == none2) return {std::move(key), nullptr, "none"};
  if ((v >> 24) != 0) return {std::move(key), v, hex32(v)};
  char buf[8];
  // Red is in the low byte: 0x0080FF prints as "#ff8000". The seven characters and their zero fill
  // the buffer exactly.
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return {std::move(key), buf, buf};
}

// The words are indexed by distance from D::Inline, so they must stay in the order of the host's
// codes, one for each code up to D::ListItem. Any other code gives null.
const char *displayWord(std::uint32_t code) {
  static const char *const words[] = {
      "inline", "block", "run-in", "compact", "marker", "table", "inline-table",
      "table-row-group", "table-header-group", "table-footer-group", "table-row",
      "table-column-group", "table-column", "table-cell", "table-caption", "none", "hidden",
      "list-item"};
  namespace D = host::display;
  return code >= D::Inline && code <= D::ListItem ? words[code - D::Inline] : nullptr;
}
// Null for any other code, as with the word functions below; word() then prints the number.
const char *whiteSpaceWord(std::uint32_t code) {
  switch (code) {
    case host::code::WhiteSpaceNormal: return "normal";
    case host::code::WhiteSpacePre: return "pre";
    case host::code::WhiteSpaceNowrap: return "nowrap";
  }
  return nullptr;
}
const char *positionWord(std::uint32_t code) {
  switch (code) {
    case host::code::Static: return "static";
    case host::code::Relative: return "relative";
    case host::code::Absolute: return "absolute";
    case host::code::Fixed: return "fixed";
  }
  return nullptr;
}
// Both page-break types use these words. Left and right have the same codes here as for a float.
const char *breakWord(std::uint32_t code) {
  switch (code) {
    case host::code::Left: return "left";
    case host::code::Right: return "right";
    case host::code::Always: return "always";
    case host::code::Avoid: return "avoid";
    case host::code::Auto: return "auto";
  }
  return nullptr;
}
const char *floatWord(std::uint32_t code) {
  switch (code) {
    case host::code::Left: return "left";
    case host::code::Right: return "right";
  }
  return nullptr;
}

using host::FieldForm;
using host::FieldRow;
using host::RecordFieldId;

// The value of a field of the fixed part or of a CellExtension (1, 2 or 4
// bytes), masked to the field's bits.
std::uint32_t valueOf(const ByteReader &r, const FieldRow &row) {
  // The mask is applied without a shift, so a field that does not start at bit 0 keeps its
  // position and the caller has to shift it, as decodeField does for the alignment. A row with
  // bits 0 uses its full width. Signed fields come back unsigned too.
  std::uint32_t v = row.width == 1 ? r.u8(row.offset, row.key)
                    : row.width == 2 ? r.u16(row.offset, row.key)
                                     : r.u32(row.offset, row.key);
  return row.bits != 0 ? v & row.bits : v;
}

// Points for a field of one of the twips forms.
Field twipsField(const ByteReader &r, const FieldRow &row) {
  const std::uint32_t v = valueOf(r, row);
  // The signed forms are narrowed to 16 bits to recover the sign, the unsigned one is not. For
  // NegativeTwips 0xFF10 is -240 and gives 240 twips, 12 points. Widening before the negation lets
  // -32768 become 32768.
  const long twips = row.form == FieldForm::Twips           ? static_cast<std::int16_t>(v)
                     : row.form == FieldForm::NegativeTwips ? -static_cast<long>(static_cast<std::int16_t>(v))
                                                            : static_cast<long>(v);
  Field f = points(row.key, twips);
  // points() knows nothing of the row, so the id is added here.
  f.id = row.id;
  return f;
}

// The parts of a CellExtension: the borders and paddings whose flag bits
// are set, the background, and the vertical alignment when it has one.
std::vector<Field> decodeCell(const ByteReader &c) {
  namespace C = host::cell;
  std::vector<Field> f;
  std::uint32_t flags = c.u32(C::Flags, "cell extension flags");
  // Runs over a stretch of the field table, so the border and padding rows must stay together
  // there, between these two ids. Their order is the order of the output.
  for (std::size_t i = host::indexOf(RecordFieldId::CellLeftBorder);
       i <= host::indexOf(RecordFieldId::CellBottomPadding); ++i) {
    const FieldRow &row = host::kRecordFields[i];
    if (flags & row.flag) f.push_back(twipsField(c, row));
  }
  const FieldRow &background = host::fieldRow(RecordFieldId::CellBackground);
  std::uint32_t bg = valueOf(c, background);
  // Unlike the other parts, the background is reported whatever the flags say. The NoBackground
  // flag overrides the stored colour.
  if (flags & C::NoBackground)
    f.push_back({background.key, nullptr, "none"});
  else
    f.push_back(color(background.key, bg, host::kNoBackColor, host::kNoBackColor));
  f.back().id = background.id;
  const FieldRow &align = host::fieldRow(RecordFieldId::CellVerticalAlign);
  if (flags & align.flag) {
    static const char *const va[] = {"top", "middle", "bottom"};
    std::uint32_t v = valueOf(c, align);
    // Codes from 3 up have no word and are shown as numbers; the test also keeps the index inside
    // the array.
    f.push_back(word(align.key, v < 3 ? va[v] : nullptr, v));
    f.back().id = align.id;
  }
  return f;
}

// The word of a coded sub-record's first word, or null.
const char *codeWord(std::uint32_t type, std::uint32_t code) {
  namespace S = host::subrecord;
  // Types without coded words give null, just like unknown codes.
  switch (type) {
    case S::Display: return displayWord(code);
    case S::WhiteSpace: return whiteSpaceWord(code);
    case S::Position: return positionWord(code);
    case S::Float: return floatWord(code);
    case S::PageBreakAfter:
    case S::PageBreakBefore: return breakWord(code);
  }
  return nullptr;
}

// A sub-record being decoded: its head words and value.
struct SubRecordWords {
  // A reference to the reader in decodeSubRecord, so this struct must not outlive that call.
  const ByteReader &bytes;
  std::uint32_t first;
  // False when the sub-record ends before its value word. The value is then 0, which is no
  // reading, so test this first.
  bool hasValue;
  std::int32_t value;
};

// `how` steers the table alone; recordJson writes each field under its key whatever it says.
// Fields pushed directly keep the default of Field.
void addShown(DecodedSubRecord &d, Field f, Shown how) {
  f.shown = how;
  d.fields.push_back(std::move(f));
}

void decodeCodeRecord(DecodedSubRecord &d, const SubRecordWords &w) {
  namespace S = host::subrecord;
  const bool display = d.type == S::Display;
  // The JSON key is "display" for that type and "value" for the other coded types.
  addShown(d, word(display ? "display" : "value", codeWord(d.type, w.first), w.first), Shown::Bare);
  // The number goes out beside the word, so the exact code can be seen even where a word exists.
  addShown(d, number("code", w.first), Shown::Code);
  // Display records come in two sizes, and just the longer one has room for a cell extension.
  if (!display || w.bytes.size() < S::kCellSize) return;
  d.cell = decodeCell(w.bytes.sub(S::CellExtension, host::cell::kSize, "cell extension"));
  Json obj = Json::object();
  std::string text = "cell:";
  // The parts are kept one by one in d.cell and also packed into a single field, an object for the
  // JSON and one "cell:" text for the table.
  for (const Field &f : d.cell) {
    obj[f.key] = f.value;
    text += " " + f.key + "=" + f.text;
  }
  addShown(d, {"cell", obj, text}, Shown::Cell);
}

void decodeSideRecord(DecodedSubRecord &d, const SubRecordWords &w, bool tableLike) {
  namespace S = host::subrecord;
  // In a record that decodeRecord found to be table-like, the left code is shown as "left-or-all".
  // An unknown side is shown by its number.
  const char *side = w.first == S::kMarginLeft     ? (tableLike ? "left-or-all" : "left")
                     : w.first == S::kMarginTop    ? "top"
                     : w.first == S::kMarginRight  ? "right"
                     : w.first == S::kMarginBottom ? "bottom"
                                                   : nullptr;
  addShown(d, word("side", side, w.first), Shown::Bare);
  if (w.hasValue) addShown(d, points("points", w.value), Shown::Bare);
}

void decodeLengthRecord(DecodedSubRecord &d, const SubRecordWords &w) {
  namespace S = host::subrecord;
  // Without a value the unit alone says nothing, so no field is added.
  if (!w.hasValue) return;
  if (w.first == S::kTwips) {
    addShown(d, points("points", w.value), Shown::Bare);
  } else if (w.first == S::kPercent) {
    addShown(d, number("percent", w.value, "%"), Shown::Bare);
  } else {
    // With an unknown unit both numbers are shown raw, so the value cannot be mistaken for twips
    // or a percentage.
    d.fields.push_back(number("unit", w.first));
    addShown(d, number("value", w.value), Shown::Bare);
  }
}

// A sub-record of a type without a row: its words as numbers.
void decodeOtherRecord(DecodedSubRecord &d, const SubRecordWords &w) {
  namespace S = host::subrecord;
  // recordJson recognises these sub-records by the "type " at the start of the name, so the two
  // must change together.
  d.name = "type " + std::to_string(d.type);
  d.fields.push_back(number("length", d.length));
  d.fields.push_back(number("first", w.first));
  // These words lie in the head, and decodeRecord lets no sub-record shorter than the head
  // through.
  d.fields.push_back(number("second", w.bytes.u32(S::Second)));
  d.fields.push_back(number("third", w.bytes.u32(S::Third)));
  if (w.hasValue) addShown(d, number("value", w.value), Shown::Bare);
}

// The reader covers exactly one sub-record, so its size tells which optional words are there.
DecodedSubRecord decodeSubRecord(const ByteReader &s, bool tableLike) {
  namespace S = host::subrecord;
  DecodedSubRecord d;
  d.length = s.u32(S::Length);
  d.type = s.u32(S::Type, "sub-record type");
  const std::uint32_t first = s.u32(S::First, "sub-record first word");
  const bool hasValue = s.size() >= S::kValueSize;
  const SubRecordWords words{s, first, hasValue, hasValue ? s.i32(S::Value, "sub-record value") : 0};
  const FieldRow *row = host::subRecordRow(d.type);
  if (row == nullptr) {
    decodeOtherRecord(d, words);
    return d;
  }
  d.name = row->key;
  switch (row->form) {
    case FieldForm::CodeRecord: decodeCodeRecord(d, words); break;
    case FieldForm::PercentRecord:
      if (hasValue) addShown(d, number("percent", words.value, "%"), Shown::Bare);
      break;
    case FieldForm::SideRecord: decodeSideRecord(d, words, tableLike); break;
    // Every remaining form is read as a length with a unit, so a new form with another layout
    // needs its own case above.
    default: decodeLengthRecord(d, words); break;
  }
  return d;
}

Field decodeWidowControl(const FieldRow &row, std::uint32_t w) {
  namespace P = host::flagsword;
  // The bits are independent, so several may be set. The result is 0, one number or an array, all
  // of which readWidowControl takes back.
  std::vector<int> lines;
  if (w & P::Widow2) lines.push_back(2);
  if (w & P::Widow3) lines.push_back(3);
  if (w & P::Widow4) lines.push_back(4);
  if (lines.empty()) return {row.key, 0, "none"};
  if (lines.size() == 1) return number(row.key, lines[0]);
  std::string text;
  for (int l : lines) appendJoined(text, ",", std::to_string(l));
  return {row.key, lines, text};
}

// The border sides and line, its width and its distance, shown whenever
// any of them holds something.
void decodeBorder(std::vector<Field> &out, const ByteReader &r, std::uint32_t B) {
  namespace W = host::border;
  const FieldRow &sidesRow = host::fieldRow(RecordFieldId::Border);
  const FieldRow &widthRow = host::fieldRow(RecordFieldId::BorderWidth);
  const FieldRow &distanceRow = host::fieldRow(RecordFieldId::BorderDistance);
  // Sides and width count when their flag bits are set, but the distance is judged by its value:
  // one other than 0 is shown even if its flag is clear.
  bool hasMask = (B & sidesRow.flag) != 0, hasWidth = (B & widthRow.flag) != 0;
  const std::uint32_t distance = valueOf(r, distanceRow);
  if (!hasMask && !hasWidth && distance == 0) return;
  Json obj = Json::object();
  std::string text;
  if (hasMask) {
    const std::uint32_t mask = valueOf(r, sidesRow);
    Json sides = Json::array();
    std::string sideText;
    static const std::pair<std::uint16_t, const char *> names[] = {
        {W::Left, "left"}, {W::Right, "right"}, {W::Top, "top"}, {W::Bottom, "bottom"}};
    for (auto [m, n] : names)
      if (mask & m) {
        sides.push_back(n);
        appendJoined(sideText, ",", std::string(n));
      }
    obj["sides"] = sides;
    // The line style is a bit of the sides word, so it is reported together with the sides.
    // Anything without the Double bit is called single.
    obj["double"] = (mask & W::Double) != 0;
    text = (sideText.empty() ? "no sides" : sideText) + ((mask & W::Double) ? " double" : " single");
  }
  if (hasWidth) {
    const std::uint32_t width = valueOf(r, widthRow);
    // The width is unsigned: the largest, 65535 twips, is 3276.75 points and not a negative
    // number.
    obj[widthRow.key] = pointsJson(width);
    appendJoined(text, " ", pointsNumber(width) + "pt");
  }
  if (distance != 0) {
    obj[distanceRow.key] = pointsJson(distance);
    appendJoined(text, " ", std::string("distance ") + pointsNumber(distance) + "pt");
  }
  out.push_back({sidesRow.key, obj, text});
  out.back().id = sidesRow.id;
}

Field decodeWeight(const ByteReader &r, const FieldRow &row) {
  const std::int16_t w = static_cast<std::int16_t>(valueOf(r, row));
  // Bold and normal appear as true and false under the row's own key, any other weight as a number
  // under the WeightNumber key. A record thus yields one of the two keys, as recordFromStyle
  // demands.
  if (w == 700 || w == 400) return {row.key, w == 700, w == 700 ? "yes" : "no"};
  return number(host::fieldRow(RecordFieldId::WeightNumber).key, w);
}

Field decodeFace(const ByteReader &r, const FieldRow &row) {
  // subspan does not check its bounds, so the field is required to lie inside the record first.
  r.require(row.offset, row.width, row.key);
  ByteSpan face = r.bytes().subspan(row.offset, row.width);
  // If the name fills the field there is no zero, and find returns the end of the field.
  auto end = std::find(face.begin(), face.end(), std::uint8_t{0});
  std::string name = ansiToUtf8(std::string(face.begin(), end));
  return {row.key, name, "'" + name + "'"};
}

Field decodeLineSpacing(const ByteReader &r, const FieldRow &row) {
  const std::uint32_t ls = valueOf(r, row);
  // The top bit marks an exact height in twips: 0x80F0 leaves 240, "12pt exactly". With the bit
  // clear the word is a percentage, 0x0078 being "120%". readLineSpacing packs it the same way.
  if (ls & 0x8000)
    return {row.key, Json{{"points", pointsJson(ls & 0x7FFF)}}, pointsNumber(ls & 0x7FFF) + "pt exactly"};
  return {row.key, Json{{"percent", ls}}, std::to_string(ls) + "%"};
}

Field decodeList(const ByteReader &r, const FieldRow &row, std::uint32_t B) {
  const std::uint16_t type = static_cast<std::uint16_t>(valueOf(r, row));
  Json obj = Json::object();
  const char *tw = listTypeWord(type);
  if (tw) obj["type"] = tw; else obj["type"] = type;
  std::string text = tw ? tw : "type " + std::to_string(type);
  const FieldRow &bullet = host::fieldRow(RecordFieldId::Bullet);
  // The bullet has a flag bit of its own, which is why the paragraph flags are passed in. It is
  // shown whenever that bit is set, whatever the list type.
  if ((B & bullet.flag) != 0) {
    const std::uint8_t c = static_cast<std::uint8_t>(valueOf(r, bullet));
    const char *bw = bulletWord(c);
    if (bw) obj[bullet.key] = bw; else obj[bullet.key] = c;
    text += std::string(" ") + (bw ? bw : "char " + std::to_string(c));
  }
  return {row.key, obj, text};
}

// One field of the fixed part whose flag bit is set.
Field decodeField(const ByteReader &r, const FieldRow &row, std::uint32_t B) {
  switch (row.id) {
    case RecordFieldId::Weight: return decodeWeight(r, row);
    case RecordFieldId::TextColor:
      return color(row.key, valueOf(r, row), host::kNoTextColor, host::kNoTextColor);
    case RecordFieldId::BackColor:
      return color(row.key, valueOf(r, row), host::kNoBackColor, host::kNoBackColorAlt);
    case RecordFieldId::Alignment: {
      // valueOf leaves the bits in place, hence the shift. alignWord has a word for every input,
      // so no null can reach the Field.
      const char *w = alignWord(valueOf(r, row) >> host::flagsword::AlignmentShift);
      return {row.key, w, w};
    }
    case RecordFieldId::WidowControl: return decodeWidowControl(row, valueOf(r, row));
    case RecordFieldId::ListType: return decodeList(r, row, B);
    default: break;
  }
  switch (row.form) {
    case FieldForm::Twips:
    case FieldForm::NegativeTwips:
    case FieldForm::UnsignedTwips: return twipsField(r, row);
    case FieldForm::Switch: {
      // For a flow flag valueOf has kept that flag's own bit, so neighbouring bits do not count.
      // Quiet fields are skipped in the table alone; the JSON still has the false.
      Field f = flag(row.key, valueOf(r, row) != 0);
      // A flow flag that is off only adds noise to the table.
      f.quiet = row.group == RecordFieldId::Flow && !f.value.get<bool>();
      return f;
    }
    case FieldForm::AnsiText: return decodeFace(r, row);
    case FieldForm::LineSpacing: return decodeLineSpacing(r, row);
    // Forms without a case are shown as plain unsigned numbers.
    default: return number(row.key, valueOf(r, row));
  }
}

// The style's fields whose flag bits are set, in the order of kStyleFields.
std::vector<Field> decodeFields(const ByteReader &r) {
  const std::uint32_t A = r.u32(R::CharFlags, "character flags");
  const std::uint32_t B = r.u32(R::ParaFlagsB, "paragraph flags");
  std::vector<Field> f;
  for (const RecordFieldId id : kStyleFields) {
    const FieldRow &row = host::fieldRow(id);
    // Must come before the flag test below, since decodeBorder weighs three fields and may show a
    // distance whose flag is clear.
    if (id == RecordFieldId::Border) {
      decodeBorder(f, r, B);
      continue;
    }
    if (id == RecordFieldId::WeightNumber) continue;  // the weight shows it
    const std::uint32_t flags = row.word == host::FlagWord::Character ? A : B;
    // A clear flag bit means the field is not valid, so its bytes are not interpreted, even if
    // they are not zero.
    if ((flags & row.flag) == 0) continue;
    f.push_back(decodeField(r, row, B));
    // The helper functions leave the id unset or know only part of the row, so it is set here for
    // all of them.
    f.back().id = row.id;
  }
  return f;
}

std::string recordName(const ByteReader &r, std::uint16_t nameLength) {
  std::u16string units;
  // The length is in bytes. An odd last byte is left out: a length of 5 gives two code units.
  for (std::size_t i = 0; i + 1 < nameLength; i += 2) {
    char16_t u = r.u16(R::kFixedSize + i, "name");
    // Stopping at a zero drops the host's terminator and does nothing to a name from an import,
    // which has none.
    if (u == 0) break;
    units += u;
  }
  return utf16ToUtf8(units);
}

// The library's word for what does not hold together in a block, as a
// sentence: `where` names the structure the offsets count in.
std::string faultText(const host::BlockFault &f) {
  using K = host::BlockFault;
  // Converted up front because the sentences below draw on different members of the fault.
  const std::string item = std::to_string(f.item), offset = std::to_string(f.offset),
                    value = std::to_string(f.value), size = std::to_string(f.size);
  switch (f.kind) {
    case K::None: break;
    case K::NoNamedSections: return "the header gives no named sections (count 0)";
    case K::FirstSectionInHeader:
      return "the first named section is at offset " + offset + ", inside the 14-byte header";
    case K::EntryPastEnd: return "fixed-form entry " + item + " at offset " + offset + " runs past the end of the block";
    case K::SectionPastEnd:
      return "named section " + item + " would start at offset " + offset + ", past the end of the block";
    case K::SectionTagType: return "named section " + item + " has tag type " + value + " (only type 2 is valid)";
    case K::SectionNamePastEnd: return "named section " + item + ": its name runs past the end of the block";
    case K::SectionCountPastEnd: return "named section " + item + ": its byte count lies past the end of the block";
    case K::SectionsPastEnd:
      return "the sections before the StyleSection end at offset " + offset + ", past the end of the " + size +
             "-byte block";
    case K::SectionFieldPastEnd:
      return std::string("StyleSection: ") + f.field + " (" + std::to_string(f.width) + " bytes at offset " + offset +
             ") lies outside its " + size + " bytes";
    case K::RecordPastEnd:
      return "record " + item + " would start at offset " + offset + ", past the end of the " + size + "-byte block";
    case K::RecordLengthPastEnd:
      return "record " + item + " at offset " + offset + " has length " + value + ", which runs past the end of the " +
             size + "-byte block";
    case K::RecordWithoutFixedPart:
      return "record " + item + ": fixed part (" + std::to_string(R::kFixedSize) + " bytes at offset 0) lies outside its " +
             value + " bytes";
    case K::RecordNamePastEnd:
      return "record " + item + ": its " + std::to_string(f.width) + "-byte name runs past its length " + value;
  }
  // Reached for a fault of kind None, or one without a sentence above.
  return "the block does not hold together";
}


Field headerNumber(std::string key, std::uint64_t v) { return {std::move(key), v, std::to_string(v)}; }

}  // namespace

// Null lets the callers fall back to the number. readKind maps the same three words the other way.
const char *kindWord(std::uint16_t kind) {
  switch (kind) {
    case 0: return "none";
    case 1: return "paragraph";
    case 2: return "character";
  }
  return nullptr;
}
const char *alignWord(unsigned align) {
  static const char *const words[] = {"left", "right", "center", "justify"};
  // The mask keeps the index within the four words for any input.
  return words[align & 3];
}
const char *listTypeWord(std::uint16_t type) {
  static const char *const words[] = {"none", "bullet", "decimal", "lower-alpha", "upper-alpha",
                                      "upper-roman", "lower-roman"};
  // The codes start at 1, so decimal, code 3, is words[2]. Code 0 has no word and is shown as a
  // number.
  return type >= 1 && type <= 7 ? words[type - 1] : nullptr;
}
// Has to agree with the bullet words in readList, so that a list printed as JSON can be read
// again.
const char *bulletWord(std::uint8_t bullet) {
  switch (bullet) {
    case 0xB7: return "disc";
    case 0x6F: return "circle";
    case 0x7F: return "square";
  }
  return nullptr;
}

// The reader must cover exactly one record, since the sub-records are read up to its end. Number
// is left for the caller to set.
DecodedRecord decodeRecord(const ByteReader &r, NameConvention names) {
  namespace S = host::subrecord;
  DecodedRecord d;
  r.require(0, R::kFixedSize, "fixed part");
  d.length = r.u32(R::Length);
  d.kind = r.u16(R::Kind);
  d.basedOn = r.u16(R::BasedOn);
  std::uint16_t nameLength = r.u16(R::NameLength);
  // The name length is input and decides where the sub-records start, so it is checked before
  // anything relies on it.
  if (!r.fits(R::kFixedSize, nameLength))
    throw MalformedBlock(r.what() + ": its " + std::to_string(nameLength) +
                         "-byte name runs past its length " + std::to_string(r.size()));
  d.name = recordName(r, nameLength);
  d.fields = decodeFields(r);
  d.raw = r.bytes();
  (void)names;  // both conventions end the name at its first zero code unit

  // Sub-records, each found by its length word, up to the record's end.
  bool tableLike = false;
  // The sub-records follow the name directly, with no padding in between.
  std::size_t offset = R::kFixedSize + nameLength;
  while (offset < r.size()) {
    std::string label = r.what() + ", sub-record " + std::to_string(d.subRecords.size() + 1);
    if (!r.fits(offset, S::kHeadSize))
      throw MalformedBlock(label + ": fewer than 20 bytes left in the record for its header");
    std::uint32_t length = r.u32(offset);
    // A length below the head size is refused because one of 0 would leave the offset in place and
    // the loop would not end. Since every length also fits, the loop stops exactly at the record's
    // end.
    if (length < S::kHeadSize || !r.fits(offset, length))
      throw MalformedBlock(label + " at offset " + std::to_string(offset) + " has length " +
                           std::to_string(length) + " (at least 20, and inside the record's " +
                           std::to_string(r.size()) + " bytes)");
    ByteReader sub = r.sub(offset, length, label);
    // A record is table-like when its first sub-record is a display with a cell extension. The
    // flag then holds for all its later sub-records and changes how their left side is named.
    if (d.subRecords.empty() && sub.u32(S::Type) == S::Display && length >= S::kCellSize)
      tableLike = true;
    d.subRecords.push_back(decodeSubRecord(sub, tableLike));
    offset += length;
  }
  return d;
}

bool isStyleBlock(ByteSpan bytes) {
  ByteReader b(bytes, "block");
  // The size test comes first, so the two words are read only when the header is there. Anything
  // that fails is treated as a document block by BlockWalk::of.
  return b.size() >= host::styleblock::kHeaderSize &&
         b.u32(host::styleblock::HeaderSize) == host::styleblock::kHeaderSize &&
         b.u32(host::styleblock::Constant) == host::styleblock::kConstant;
}

// records_ starts as the whole input, and the header readers narrow it to the part in which record
// offsets count.
BlockWalk::BlockWalk(ByteSpan bytes, BlockKind kind) : kind_(kind), records_(bytes, "") {
  if (kind == BlockKind::Style)
    readStyleHeader(bytes);
  else
    readDocumentHeader(bytes);
}

BlockWalk BlockWalk::of(ByteSpan bytes) {
  return BlockWalk(bytes, isStyleBlock(bytes) ? BlockKind::Style : BlockKind::Document);
}

void BlockWalk::readStyleHeader(ByteSpan bytes) {
  namespace H = host::styleblock;
  ByteReader file(bytes, "HostStyleBlock");
  file.require(0, H::kHeaderSize, "header");
  std::uint32_t size = file.u32(H::TotalSize);
  std::uint32_t count = file.u32(H::RecordCount);
  // The block may be shorter than the file, but not longer, nor shorter than its own header.
  if (size < H::kHeaderSize || size > file.size())
    throw MalformedBlock("the header gives the block size " + std::to_string(size) + ", but the file has " +
                         std::to_string(file.size()) + " bytes");
  header_.push_back(headerNumber("size", size));
  header_.push_back(headerNumber("recordCount", count));
  // Cut to the stated size, so no record can reach into bytes that follow the block. Their bounds
  // are kept in stray_.
  records_ = file.sub(0, size, "HostStyleBlock");
  stray_ = {size, file.size()};
  first_ = H::kHeaderSize;
  // Taken from the header as it is; if the block holds fewer records, walk throws on reaching the
  // first one that does not fit.
  count_ = count;
  names_ = NameConvention::Import;
}

void BlockWalk::readDocumentHeader(ByteSpan bytes) {
  namespace D = host::document;
  ByteReader b(bytes, "HostDocumentBlock");
  // A header with nothing behind it is refused too, since no StyleSection could follow.
  if (b.size() <= D::kHeaderSize)
    throw MalformedBlock("a HostDocumentBlock needs more than 14 bytes; the file has " +
                         std::to_string(b.size()));
  std::vector<Field> &header = header_;
  const host::DocumentHeader h = host::readDocumentHeader(bytes);
  header.push_back(headerNumber("version", h.version));
  header.push_back(headerNumber("namedSections", h.namedSectionCount));
  header.push_back(headerNumber("firstSectionOffset", h.firstSectionOffset));
  header.push_back(headerNumber("fixedEntries", h.fixedEntryCount));
  header.push_back(headerNumber("fixedEntryOffset", h.fixedEntryOffset));
  host::BlockFault fault;
  if (!host::checkDocumentHeader(h, fault)) throw MalformedBlock(faultText(fault));

  host::StyleTable table;
  std::vector<host::NamedSection> sections;
  if (!host::locateStyleTable(bytes, h, table, fault, &sections)) throw MalformedBlock(faultText(fault));
  // Section names are listed only for a block without fixed-form entries.
  if (h.fixedEntryCount == 0) {
    Json names = Json::array();
    std::string namesText;
    for (const host::NamedSection &section : sections) {
      std::u16string name;
      // The name starts after the 4-byte tag, and `units` gives its length in code units, two
      // bytes each.
      for (std::size_t k = 0; k < section.units; ++k) name += static_cast<char16_t>(b.u16(section.offset + 4 + 2 * k));
      std::string utf8 = utf16ToUtf8(name);
      names.push_back(utf8);
      appendJoined(namesText, ", ", ("\"" + utf8 + "\""));
    }
    header.push_back({"sectionNames", names, namesText});
  }
  header.push_back(headerNumber("styleSectionOffset", table.sectionOffset));
  header.push_back(headerNumber("styleSectionSize", table.sectionSize));
  // Too small to hold records, so the lengths are not reported, and a count of 0 keeps walk from
  // reading anything.
  if (table.sectionSize <= host::section::kMinCheck) {
    header.push_back(headerNumber("recordCount", 0));
    count_ = 0;  // the export takes such a section for one without styles
    return;
  }
  header.push_back(headerNumber("lengthA", table.lengthA));
  header.push_back(headerNumber("lengthB", table.lengthB));
  header.push_back(headerNumber("lengthC", table.lengthC));
  header.push_back(headerNumber("recordCount", table.recordCount));
  // The records' offsets count in the StyleSection, as the messages do.
  records_ = b.sub(table.sectionOffset, b.size() - table.sectionOffset, "StyleSection");
  // The table gives the position in the block, while walk needs it relative to the StyleSection:
  // with the layout of documentBlock, 78 - 36 = 42.
  first_ = table.firstRecord - table.sectionOffset;
  count_ = table.recordCount;
  names_ = NameConvention::Host;
}

// Each record is found by the previous one's length, all inside the block.
void BlockWalk::forEach(const std::function<void(const DecodedRecord &)> &visit) const { walk(visit); }

// Returns the offset just behind the last record, which check compares with the block size.
std::size_t BlockWalk::walk(const std::function<void(const DecodedRecord &)> &visit) const {
  std::size_t offset = first_;
  // A 64-bit counter still passes a count of 0xFFFFFFFF; a 32-bit one would wrap to 0 and the loop
  // would not end.
  for (std::uint64_t n = 1; n <= count_; ++n) {
    host::RecordSpan span;
    host::BlockFault fault;
    // Checks that the record lies inside the block before a reader is cut out for it.
    if (!host::recordAt(records_.bytes(), offset, n, span, fault)) throw MalformedBlock(faultText(fault));
    DecodedRecord rec = decodeRecord(records_.sub(span.offset, span.length, "record " + std::to_string(n)), names_);
    rec.number = static_cast<std::size_t>(n);
    // Called before the following records have been looked at, so a visitor may have written
    // several records when a later one throws. Run check first where partial output matters.
    visit(rec);
    offset += span.length;
  }
  return offset;
}

// Holds all records at once, and does not make the test for leftover bytes that check makes.
DecodedBlock BlockWalk::decodeAll() const {
  DecodedBlock block;
  block.kind = kind_;
  block.header = header_;
  forEach([&](const DecodedRecord &r) { block.records.push_back(r); });
  return block;
}

// The kind is imposed here and in the next function; decodeBlock recognises it from the header.
DecodedBlock decodeStyleBlock(ByteSpan bytes) { return BlockWalk(bytes, BlockKind::Style).decodeAll(); }
DecodedBlock decodeDocumentBlock(ByteSpan bytes) { return BlockWalk(bytes, BlockKind::Document).decodeAll(); }
DecodedBlock decodeBlock(ByteSpan bytes) { return BlockWalk::of(bytes).decodeAll(); }

namespace {

const char *blockName(BlockKind kind) { return kind == BlockKind::Style ? "HostStyleBlock" : "HostDocumentBlock"; }

std::string kindText(const DecodedRecord &r) {
  const char *k = kindWord(r.kind);
  return k ? std::string(k) : "kind " + std::to_string(r.kind);
}

// Names may hold non-ASCII letters: columns are counted in characters.
std::string pad(std::string s, std::size_t w) {
  // Text wider than the column is left uncut.
  std::size_t width = displayWidth(s);
  if (width < w) s.append(w - width, ' ');
  return s;
}

std::string headerLine(BlockKind kind, const std::vector<Field> &header) {
  std::string out = blockName(kind);
  for (const Field &f : header) out += "  " + f.key + "=" + f.text;
  return out + "\n";
}

std::string columnTitles(const TableLayout &t) {
  return pad("#", t.numberWidth) + "  " + pad("name", t.nameWidth) + "  " + pad("kind", t.kindWidth) + "  fields\n";
}

// One record's lines of the table.
std::string recordRows(const DecodedRecord &r, const TableLayout &t) {
  std::string out;
  std::string num = std::to_string(r.number);
  // The layout must have been measured over this same record: with a narrower number column the
  // unsigned subtraction would wrap to a huge count.
  out += std::string(t.numberWidth - num.size(), ' ') + num + "  ";
  // A name wider than its column takes a line of its own, and the blanks after it bring the next
  // line to the kind column.
  if (displayWidth(r.name) > t.nameWidth)
    out += r.name + "\n" + std::string(t.numberWidth + 2 + t.nameWidth + 2, ' ');
  else
    out += pad(r.name, t.nameWidth) + "  ";
  out += pad(kindText(r), t.kindWidth) + "  ";
  std::string fields;
  if (r.basedOn != 0) fields = "basedOn=" + std::to_string(r.basedOn);
  for (const Field &f : r.fields)
    if (!f.quiet) appendJoined(fields, "  ", f.key + "=" + f.text);
  // A dash marks a record without visible fields, so the column is not left blank.
  out += (fields.empty() ? "-" : fields) + "\n";
  // Puts sub-records under the fields column, with two blanks after each column before it: widths
  // 1, 10 and 9 give 26.
  const std::string lead(t.numberWidth + 2 + t.nameWidth + 2 + t.kindWidth + 2, ' ');
  for (const DecodedSubRecord &sr : r.subRecords) {
    out += lead + "+ " + sr.name;
    for (const Field &f : sr.fields) {
      switch (f.shown) {
        case Shown::Code: out += " (" + f.text + ")"; break;
        case Shown::Bare:
        case Shown::Cell: out += " " + f.text; break;
        case Shown::Named: out += " " + f.key + "=" + f.text; break;
      }
    }
    out += "\n";
  }
  return out;
}

// The fields go straight into the style object under their row keys, where recordFromStyle looks
// for them. Unlike the table, this includes the quiet ones.
Json recordJson(const DecodedRecord &r) {
  Json s = Json::object();
  s["name"] = r.name;
  if (const char *k = kindWord(r.kind)) s["kind"] = k; else s["kind"] = r.kind;
  if (r.basedOn != 0) s["basedOn"] = r.basedOn;
  for (const Field &f : r.fields) s[f.key] = f.value;
  if (!r.subRecords.empty()) {
    Json subs = Json::array();
    for (const DecodedSubRecord &sr : r.subRecords) {
      Json j = Json::object();
      // Known types are given by name; the prefix marks those of decodeOtherRecord, which are
      // given by number.
      if (sr.name.rfind("type ", 0) == 0) j["type"] = sr.type; else j["type"] = sr.name;
      for (const Field &f : sr.fields) j[f.key] = f.value;
      subs.push_back(std::move(j));
    }
    s["subRecords"] = std::move(subs);
  }
  return s;
}

}  // namespace

// Needs the record's number, which walk sets before it calls the visitor. Widths only grow, with
// the name column capped at 32.
void TableLayout::add(const DecodedRecord &r) {
  ++records;
  numberWidth = std::max(numberWidth, std::to_string(r.number).size());
  // Longer names stand on a line of their own.
  nameWidth = std::min<std::size_t>(std::max(nameWidth, displayWidth(r.name)), 32);
  // Kind texts are plain ASCII, so their size in bytes is their width.
  kindWidth = std::max(kindWidth, kindText(r).size());
}

// Goes through every record once, both to find faults before anything is written and to measure
// the columns for writeBlockTable.
TableLayout BlockWalk::check() const {
  TableLayout layout;
  const std::size_t end = walk([&](const DecodedRecord &r) { layout.add(r); });
  // A HostStyleBlock is its header and its records, one after another.
  if (kind_ == BlockKind::Style && end != records_.size()) {
    // With a stated size of 500 and records ending at 480, the message counts 20 bytes. Only a
    // style block is held to this; a document block is not required to end with its last record.
    throw MalformedBlock("the header gives the block size " + std::to_string(records_.size()) + ", but its " +
                         std::to_string(count_) + (count_ == 1 ? " record ends" : " records end") +
                         " at byte " + std::to_string(end) + ": " + std::to_string(records_.size() - end) +
                         " bytes of the block belong to no record");
  }
  return layout;
}

// The layout has to come from the same block, normally from check, because recordRows relies on
// its widths. The records are decoded again here and written one at a time.
void writeBlockTable(const BlockWalk &walk, const TableLayout &layout, TextSink &out) {
  out << headerLine(walk.kind(), walk.header());
  if (layout.records == 0) {
    out << "(no style records)\n";
    return;
  }
  out << columnTitles(layout);
  walk.forEach([&](const DecodedRecord &r) { out << recordRows(r, layout); });
}

// Gives the same keys as blockToJson, but builds the Json of one record at a time and closes the
// document by hand. The calls must therefore stay paired and in this order.
void writeBlockJson(const BlockWalk &walk, TextSink &out) {
  JsonWriter doc(out);
  doc.beginObject();
  doc.key("block");
  doc.string(blockName(walk.kind()));
  for (const Field &f : walk.header()) {
    doc.key(f.key);
    doc.value(f.value);
  }
  doc.key("styles");
  doc.beginArray();
  walk.forEach([&](const DecodedRecord &r) { doc.value(recordJson(r)); });
  doc.endArray();
  doc.endObject();
  out << "\n";
}

Json blockToJson(const DecodedBlock &block) {
  Json out = Json::object();
  out["block"] = blockName(block.kind);
  // Header fields stand at the top level beside "styles". styleListFromJson reads "version" there
  // and ignores the rest.
  for (const Field &f : block.header) out[f.key] = f.value;
  Json styles = Json::array();
  for (const DecodedRecord &r : block.records) styles.push_back(recordJson(r));
  out["styles"] = std::move(styles);
  return out;
}

// The in-memory counterpart of writeBlockTable. It takes two passes, because the widths must be
// known before the first row is made.
std::string blockToTable(const DecodedBlock &block) {
  std::string out = headerLine(block.kind, block.header);
  if (block.records.empty()) return out + "(no style records)\n";
  TableLayout layout;
  for (const DecodedRecord &r : block.records) layout.add(r);
  out += columnTitles(layout);
  for (const DecodedRecord &r : block.records) out += recordRows(r, layout);
  return out;
}

}  // namespace cssfilter_cli

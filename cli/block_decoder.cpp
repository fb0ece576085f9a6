#include "block_decoder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "block_format.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

namespace R = host::record;

std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08" PRIX32, v);
  return buf;
}

// Twips as points: exact, at most two decimals (a twip is 0.05 pt).
std::string pointsNumber(long twips) {
  long hundredths = twips * 5;
  std::string sign = hundredths < 0 ? "-" : "";
  long a = hundredths < 0 ? -hundredths : hundredths;
  std::string text = sign + std::to_string(a / 100);
  long frac = a % 100;
  if (frac != 0) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02ld", frac);
    std::string f = buf;
    if (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text;
}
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
Field word(std::string key, const char *w, long code) {
  if (w) return {std::move(key), w, w};
  return {std::move(key), code, "code " + std::to_string(code)};
}

// A COLORREF as "#rrggbb"; the "none" markers as null; anything with a
// high byte other than a marker as its number.
Field color(std::string key, std::uint32_t v, std::uint32_t none, std::uint32_t none2) {
  if (v == none || v == none2) return {std::move(key), nullptr, "none"};
  if ((v >> 24) != 0) return {std::move(key), v, hex32(v)};
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  return {std::move(key), buf, buf};
}

const char *displayWord(std::uint32_t code) {
  static const char *const words[] = {
      "inline", "block", "run-in", "compact", "marker", "table", "inline-table",
      "table-row-group", "table-header-group", "table-footer-group", "table-row",
      "table-column-group", "table-column", "table-cell", "table-caption", "none", "hidden",
      "list-item"};
  namespace D = host::display;
  return code >= D::Inline && code <= D::ListItem ? words[code - D::Inline] : nullptr;
}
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

// Sub-record types that carry a length as twips (first word 4) or percent (5).
const char *measureName(std::uint32_t type) {
  switch (type) {
    case host::subrecord::Width: return "width";
    case host::subrecord::Top: return "top";
    case host::subrecord::Left: return "left";
    case host::subrecord::Right: return "right";
    case host::subrecord::Bottom: return "bottom";
    case host::subrecord::Height: return "height";
  }
  return nullptr;
}

std::vector<Field> decodeCell(const ByteReader &c) {
  namespace C = host::cell;
  std::vector<Field> f;
  std::uint32_t flags = c.u32(C::Flags, "cell extension flags");
  struct Side { const char *key; std::size_t at; std::uint32_t mask; };
  static const Side sides[] = {
      {"leftBorder", C::LeftBorder, 0x1},     {"topBorder", C::TopBorder, 0x2},
      {"rightBorder", C::RightBorder, 0x4},   {"bottomBorder", C::BottomBorder, 0x8},
      {"leftPadding", C::LeftPadding, 0x10},  {"topPadding", C::TopPadding, 0x20},
      {"rightPadding", C::RightPadding, 0x40}, {"bottomPadding", C::BottomPadding, 0x80}};
  for (const Side &s : sides)
    if (flags & s.mask) f.push_back(points(s.key, c.u16(s.at, s.key)));
  std::uint32_t bg = c.u32(C::Background, "cell background");
  if (flags & C::NoBackground)
    f.push_back({"background", nullptr, "none"});
  else
    f.push_back(color("background", bg, host::kNoBackColor, host::kNoBackColor));
  if (flags & C::HasVerticalAlign) {
    static const char *const va[] = {"top", "middle", "bottom"};
    std::uint8_t v = c.u8(C::VerticalAlign, "vertical alignment");
    f.push_back(word("verticalAlign", v < 3 ? va[v] : nullptr, v));
  }
  return f;
}

DecodedSubRecord decodeSubRecord(const ByteReader &s, bool tableLike) {
  namespace S = host::subrecord;
  DecodedSubRecord d;
  d.length = s.u32(S::Length);
  d.type = s.u32(S::Type, "sub-record type");
  std::uint32_t first = s.u32(S::First, "sub-record first word");
  bool hasValue = s.size() >= S::kValueSize;
  std::int32_t value = hasValue ? s.i32(S::Value, "sub-record value") : 0;
  auto coded = [&](const char *name, const char *w) {
    d.name = name;
    d.fields.push_back(word("value", w, first));
    d.fields.push_back(number("code", first));
  };
  auto percentOnly = [&](const char *name) {
    d.name = name;
    if (hasValue) d.fields.push_back(number("percent", value, "%"));
  };
  switch (d.type) {
    case S::Display:
      d.name = "display";
      d.fields.push_back(word("display", displayWord(first), first));
      d.fields.push_back(number("code", first));
      if (s.size() >= S::kCellSize) {
        std::vector<Field> cell =
            decodeCell(s.sub(S::CellExtension, host::cell::kSize, "cell extension"));
        Json obj = Json::object();
        std::string text = "cell:";
        for (const Field &f : cell) {
          obj[f.key] = f.value;
          text += " " + f.key + "=" + f.text;
        }
        d.fields.push_back({"cell", obj, text});
      }
      return d;
    case S::FontSize: percentOnly("fontSize"); return d;
    case S::TextIndent: percentOnly("textIndent"); return d;
    case S::Margin: {
      d.name = "margin";
      const char *side = first == S::kMarginLeft     ? (tableLike ? "left-or-all" : "left")
                         : first == S::kMarginTop    ? "top"
                         : first == S::kMarginRight  ? "right"
                         : first == S::kMarginBottom ? "bottom"
                                                     : nullptr;
      d.fields.push_back(word("side", side, first));
      if (hasValue) d.fields.push_back(points("points", value));
      return d;
    }
    case S::WhiteSpace: coded("whiteSpace", whiteSpaceWord(first)); return d;
    case S::Position: coded("position", positionWord(first)); return d;
    case S::Float: coded("float", floatWord(first)); return d;
    case S::PageBreakAfter: coded("pageBreakAfter", breakWord(first)); return d;
    case S::PageBreakBefore: coded("pageBreakBefore", breakWord(first)); return d;
    default: break;
  }
  if (const char *name = measureName(d.type)) {
    d.name = name;
    if (!hasValue) return d;
    if (first == S::kTwips)
      d.fields.push_back(points("points", value));
    else if (first == S::kPercent)
      d.fields.push_back(number("percent", value, "%"));
    else {
      d.fields.push_back(number("unit", first));
      d.fields.push_back(number("value", value));
    }
    return d;
  }
  d.name = "type " + std::to_string(d.type);
  d.fields.push_back(number("length", d.length));
  d.fields.push_back(number("first", first));
  d.fields.push_back(number("second", s.u32(S::Second)));
  d.fields.push_back(number("third", s.u32(S::Third)));
  if (hasValue) d.fields.push_back(number("value", value));
  return d;
}

void decodeWidowControl(std::vector<Field> &out, std::uint16_t w) {
  namespace P = host::flagsword;
  std::vector<int> lines;
  if (w & P::Widow2) lines.push_back(2);
  if (w & P::Widow3) lines.push_back(3);
  if (w & P::Widow4) lines.push_back(4);
  if (lines.empty()) {
    out.push_back({"widowControl", 0, "none"});
  } else if (lines.size() == 1) {
    out.push_back(number("widowControl", lines[0]));
  } else {
    std::string text;
    for (int l : lines) appendJoined(text, ",", std::to_string(l));
    out.push_back({"widowControl", lines, text});
  }
}

void decodeBorder(std::vector<Field> &out, const ByteReader &r, std::uint32_t B) {
  namespace W = host::border;
  bool hasMask = (B & host::paraflag::BorderMask) != 0, hasWidth = (B & host::paraflag::BorderWidth) != 0;
  std::uint16_t distance = r.u16(R::BorderDistance, "border distance");
  if (!hasMask && !hasWidth && distance == 0) return;
  Json obj = Json::object();
  std::string text;
  if (hasMask) {
    std::uint16_t mask = r.u16(R::Border, "border sides");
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
    obj["double"] = (mask & W::Double) != 0;
    text = (sideText.empty() ? "no sides" : sideText) + ((mask & W::Double) ? " double" : " single");
  }
  if (hasWidth) {
    std::uint16_t width = r.u16(R::BorderWidth, "border width");
    obj["width"] = pointsJson(width);
    appendJoined(text, " ", pointsNumber(width) + "pt");
  }
  if (distance != 0) {
    obj["distance"] = pointsJson(distance);
    appendJoined(text, " ", std::string("distance ") + pointsNumber(distance) + "pt");
  }
  out.push_back({"border", obj, text});
}

std::vector<Field> decodeFields(const ByteReader &r) {
  namespace A = host::charflag;
  namespace P = host::paraflag;
  namespace W = host::flagsword;
  std::uint32_t Af = r.u32(R::CharFlags, "character flags");
  std::uint32_t B = r.u32(R::ParaFlagsB, "paragraph flags");
  std::vector<Field> f;
  if ((Af & A::Size) != 0) f.push_back(points("fontSize", -static_cast<long>(r.i16(R::FontSize))));
  if ((Af & A::Weight) != 0) {
    std::int16_t w = r.i16(R::FontWeight, "font weight");
    if (w == 700 || w == 400)
      f.push_back({"bold", w == 700, w == 700 ? "yes" : "no"});
    else
      f.push_back(number("fontWeight", w));
  }
  if ((Af & A::Italic) != 0) f.push_back(flag("italic", r.u8(R::Italic) != 0));
  if ((Af & A::Underline) != 0) f.push_back(flag("underline", r.u8(R::Underline) != 0));
  if ((Af & A::StrikeThrough) != 0) f.push_back(flag("strikeThrough", r.u8(R::StrikeThrough) != 0));
  if ((Af & A::Face) != 0) {
    r.require(R::FaceAnsi, R::kFaceAnsiSize, "face name");
    ByteSpan face = r.bytes().subspan(R::FaceAnsi, R::kFaceAnsiSize);
    auto end = std::find(face.begin(), face.end(), std::uint8_t{0});
    std::string name = ansiToUtf8(std::string(face.begin(), end));
    f.push_back({"face", name, "'" + name + "'"});
  }
  if ((Af & A::TextColor) != 0)
    f.push_back(color("color", r.u32(R::TextColor), host::kNoTextColor, host::kNoTextColor));
  if ((Af & A::BackColor) != 0)
    f.push_back(color("background", r.u32(R::BackColor), host::kNoBackColor, host::kNoBackColorAlt));

  std::uint16_t word = r.u16(R::ParaFlags, "paragraph flags word");
  if ((B & P::Alignment) != 0) f.push_back({"align", alignWord(word >> W::AlignmentShift), alignWord(word >> W::AlignmentShift)});
  if ((B & P::FlowFlags) != 0) {
    for (auto [key, mask] : {std::pair{"keepTogether", W::KeepTogether},
                             std::pair{"keepWithNext", W::KeepWithNext},
                             std::pair{"pageBreakBefore", W::PageBreakBefore}}) {
      f.push_back(flag(key, word & mask));
      f.back().quiet = !(word & mask);
    }
    decodeWidowControl(f, word);
  }
  if ((B & P::LeftIndent) != 0) f.push_back(points("leftIndent", r.i16(R::LeftIndent)));
  if ((B & P::RightIndent) != 0) f.push_back(points("rightIndent", r.i16(R::RightIndent)));
  if ((B & P::FirstIndent) != 0) f.push_back(points("firstIndent", r.i16(R::FirstIndent)));
  if ((B & P::SpaceBefore) != 0) f.push_back(points("spaceBefore", r.i16(R::SpaceBefore)));
  if ((B & P::SpaceAfter) != 0) f.push_back(points("spaceAfter", r.i16(R::SpaceAfter)));
  if ((B & P::LineSpacing) != 0) {
    std::uint16_t ls = r.u16(R::LineSpacing, "line spacing");
    if (ls & 0x8000)
      f.push_back({"lineSpacing", Json{{"points", pointsJson(ls & 0x7FFF)}},
                   pointsNumber(ls & 0x7FFF) + "pt exactly"});
    else
      f.push_back({"lineSpacing", Json{{"percent", ls}}, std::to_string(ls) + "%"});
  }
  decodeBorder(f, r, B);
  if ((B & P::ListType) != 0) {
    std::uint16_t type = r.u16(R::ListType, "list type");
    Json obj = Json::object();
    const char *tw = listTypeWord(type);
    if (tw) obj["type"] = tw; else obj["type"] = type;
    std::string text = tw ? tw : "type " + std::to_string(type);
    if ((B & P::Bullet) != 0) {
      std::uint8_t c = r.u8(R::Bullet, "bullet");
      const char *bw = bulletWord(c);
      if (bw) obj["bullet"] = bw; else obj["bullet"] = c;
      text += std::string(" ") + (bw ? bw : "char " + std::to_string(c));
    }
    f.push_back({"list", obj, text});
  }
  return f;
}

std::string recordName(const ByteReader &r, std::uint16_t nameLength) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < nameLength; i += 2) {
    char16_t u = r.u16(R::kFixedSize + i, "name");
    if (u == 0) break;
    units += u;
  }
  return utf16ToUtf8(units);
}

// Walks `count` records from `offset`, each found by the previous one's
// length, all inside `block`.
std::vector<DecodedRecord> walkRecords(const ByteReader &block, std::size_t offset,
                                       std::uint64_t count, NameConvention names) {
  std::vector<DecodedRecord> records;
  for (std::uint64_t n = 1; n <= count; ++n) {
    std::string label = "record " + std::to_string(n);
    if (!block.fits(offset, 4))
      throw MalformedBlock(label + " would start at offset " + std::to_string(offset) +
                           ", past the end of the " + std::to_string(block.size()) + "-byte block");
    std::uint32_t length = block.u32(offset);
    if (!block.fits(offset, length))
      throw MalformedBlock(label + " at offset " + std::to_string(offset) + " has length " +
                           std::to_string(length) + ", which runs past the end of the " +
                           std::to_string(block.size()) + "-byte block");
    DecodedRecord rec = decodeRecord(block.sub(offset, length, label), names);
    rec.number = static_cast<std::size_t>(n);
    records.push_back(std::move(rec));
    offset += length;
  }
  return records;
}

Field headerNumber(std::string key, std::uint64_t v) { return {std::move(key), v, std::to_string(v)}; }

}  // namespace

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
  return words[align & 3];
}
const char *listTypeWord(std::uint16_t type) {
  static const char *const words[] = {"none", "bullet", "decimal", "lower-alpha", "upper-alpha",
                                      "upper-roman", "lower-roman"};
  return type >= 1 && type <= 7 ? words[type - 1] : nullptr;
}
const char *bulletWord(std::uint8_t bullet) {
  switch (bullet) {
    case 0xB7: return "disc";
    case 0x6F: return "circle";
    case 0x7F: return "square";
  }
  return nullptr;
}

DecodedRecord decodeRecord(const ByteReader &r, NameConvention names) {
  namespace S = host::subrecord;
  DecodedRecord d;
  r.require(0, R::kFixedSize, "fixed part");
  d.length = r.u32(R::Length);
  d.kind = r.u16(R::Kind);
  d.basedOn = r.u16(R::BasedOn);
  std::uint16_t nameLength = r.u16(R::NameLength);
  if (!r.fits(R::kFixedSize, nameLength))
    throw MalformedBlock(r.what() + ": its " + std::to_string(nameLength) +
                         "-byte name runs past its length " + std::to_string(r.size()));
  d.name = recordName(r, nameLength);
  d.fields = decodeFields(r);
  d.raw = r.bytes();
  (void)names;  // both conventions end the name at its first zero code unit

  // Sub-records, each found by its length word, up to the record's end.
  bool tableLike = false;
  std::size_t offset = R::kFixedSize + nameLength;
  while (offset < r.size()) {
    std::string label = r.what() + ", sub-record " + std::to_string(d.subRecords.size() + 1);
    if (!r.fits(offset, S::kHeadSize))
      throw MalformedBlock(label + ": fewer than 20 bytes left in the record for its header");
    std::uint32_t length = r.u32(offset);
    if (length < S::kHeadSize || !r.fits(offset, length))
      throw MalformedBlock(label + " at offset " + std::to_string(offset) + " has length " +
                           std::to_string(length) + " (at least 20, and inside the record's " +
                           std::to_string(r.size()) + " bytes)");
    ByteReader sub = r.sub(offset, length, label);
    if (d.subRecords.empty() && sub.u32(S::Type) == S::Display && length >= S::kCellSize)
      tableLike = true;
    d.subRecords.push_back(decodeSubRecord(sub, tableLike));
    offset += length;
  }
  return d;
}

bool isStyleBlock(ByteSpan bytes) {
  ByteReader b(bytes, "block");
  return b.size() >= host::styleblock::kHeaderSize &&
         b.u32(host::styleblock::HeaderSize) == host::styleblock::kHeaderSize &&
         b.u32(host::styleblock::Constant) == host::styleblock::kConstant;
}

DecodedBlock decodeStyleBlock(ByteSpan bytes) {
  namespace H = host::styleblock;
  ByteReader file(bytes, "HostStyleBlock");
  file.require(0, H::kHeaderSize, "header");
  std::uint32_t size = file.u32(H::TotalSize);
  std::uint32_t count = file.u32(H::RecordCount);
  if (size < H::kHeaderSize || size > file.size())
    throw MalformedBlock("the header gives the block size " + std::to_string(size) + ", but the file has " +
                         std::to_string(file.size()) + " bytes");
  DecodedBlock block;
  block.kind = BlockKind::Style;
  block.header.push_back(headerNumber("size", size));
  block.header.push_back(headerNumber("recordCount", count));
  ByteReader b = file.sub(0, size, "HostStyleBlock");
  block.records = walkRecords(b, H::kHeaderSize, count, NameConvention::Import);
  return block;
}

DecodedBlock decodeDocumentBlock(ByteSpan bytes) {
  namespace D = host::document;
  namespace S = host::section;
  ByteReader b(bytes, "HostDocumentBlock");
  if (b.size() <= D::kHeaderSize)
    throw MalformedBlock("a HostDocumentBlock needs more than 14 bytes; the file has " +
                         std::to_string(b.size()));
  DecodedBlock block;
  block.kind = BlockKind::Document;
  std::uint16_t version = b.u16(D::Version);
  std::uint16_t named = b.u16(D::NamedSectionCount);
  std::uint32_t firstSection = b.u32(D::FirstSectionOffset);
  std::uint16_t fixed = b.u16(D::FixedEntryCount);
  std::uint32_t fixedOffset = b.u32(D::FixedEntryOffset);
  block.header.push_back(headerNumber("version", version));
  block.header.push_back(headerNumber("namedSections", named));
  block.header.push_back(headerNumber("firstSectionOffset", firstSection));
  block.header.push_back(headerNumber("fixedEntries", fixed));
  block.header.push_back(headerNumber("fixedEntryOffset", fixedOffset));
  if (named == 0) throw MalformedBlock("the header gives no named sections (count 0)");
  if (firstSection < D::kHeaderSize)
    throw MalformedBlock("the first named section is at offset " + std::to_string(firstSection) +
                         ", inside the 14-byte header");

  std::uint64_t pos;
  if (fixed != 0) {
    pos = fixedOffset;
    for (unsigned i = 1; i <= fixed; ++i) {
      std::string label = "fixed-form entry " + std::to_string(i);
      if (!b.fits(pos, D::kFixedEntryBase))
        throw MalformedBlock(label + " at offset " + std::to_string(pos) + " runs past the end of the block");
      pos += D::kFixedEntryBase + std::uint64_t{b.u32(pos + D::FixedEntryByteCount)};
    }
  } else {
    pos = firstSection;
    Json names = Json::array();
    std::string namesText;
    for (unsigned i = 1; i <= named; ++i) {
      std::string label = "named section " + std::to_string(i);
      if (!b.fits(pos, 4))
        throw MalformedBlock(label + " would start at offset " + std::to_string(pos) +
                             ", past the end of the block");
      std::uint32_t tag = b.u32(pos);
      if ((tag >> 16) != D::kNamedSectionType)
        throw MalformedBlock(label + " has tag type " + std::to_string(tag >> 16) + " (only type 2 is valid)");
      std::uint64_t units = (tag & 0xFFFF) + 1u;
      std::u16string name;
      for (std::uint64_t k = 0; k + 1 < units; ++k) {
        if (!b.fits(pos + 4 + 2 * k, 2))
          throw MalformedBlock(label + ": its name runs past the end of the block");
        name += static_cast<char16_t>(b.u16(pos + 4 + 2 * k));
      }
      std::uint64_t countAt = pos + 4 + 2 * units;
      if (!b.fits(countAt, 4)) throw MalformedBlock(label + ": its byte count lies past the end of the block");
      pos = countAt + 4 + b.u32(countAt);
      std::string utf8 = utf16ToUtf8(name);
      names.push_back(utf8);
      appendJoined(namesText, ", ", ("\"" + utf8 + "\""));
    }
    block.header.push_back({"sectionNames", names, namesText});
  }
  if (pos > b.size())
    throw MalformedBlock("the sections before the StyleSection end at offset " + std::to_string(pos) +
                         ", past the end of the " + std::to_string(b.size()) + "-byte block");
  block.header.push_back(headerNumber("styleSectionOffset", pos));
  ByteReader section = b.sub(pos, b.size() - pos, "StyleSection");
  std::uint32_t sectionSize = section.u32(S::Check, "StyleSection size word");
  block.header.push_back(headerNumber("styleSectionSize", sectionSize));
  if (sectionSize <= S::kMinCheck) {
    block.header.push_back(headerNumber("recordCount", 0));
    return block;  // the export takes such a section for one without styles
  }
  std::uint16_t a = section.u16(S::LengthA, "length A"), bb = section.u16(S::LengthB, "length B"),
                c = section.u16(S::LengthC, "length C"), count = section.u16(S::RecordCount, "record count");
  block.header.push_back(headerNumber("lengthA", a));
  block.header.push_back(headerNumber("lengthB", bb));
  block.header.push_back(headerNumber("lengthC", c));
  block.header.push_back(headerNumber("recordCount", count));
  std::size_t first = S::kRecordsBase + std::size_t{a} + bb + c;
  block.records = walkRecords(section, first, count, NameConvention::Host);
  return block;
}

DecodedBlock decodeBlock(ByteSpan bytes) {
  return isStyleBlock(bytes) ? decodeStyleBlock(bytes) : decodeDocumentBlock(bytes);
}

Json blockToJson(const DecodedBlock &block) {
  Json out = Json::object();
  out["block"] = block.kind == BlockKind::Style ? "HostStyleBlock" : "HostDocumentBlock";
  for (const Field &f : block.header) out[f.key] = f.value;
  Json styles = Json::array();
  for (const DecodedRecord &r : block.records) {
    Json s = Json::object();
    s["name"] = r.name;
    if (const char *k = kindWord(r.kind)) s["kind"] = k; else s["kind"] = r.kind;
    if (r.basedOn != 0) s["basedOn"] = r.basedOn;
    for (const Field &f : r.fields) s[f.key] = f.value;
    if (!r.subRecords.empty()) {
      Json subs = Json::array();
      for (const DecodedSubRecord &sr : r.subRecords) {
        Json j = Json::object();
        if (sr.name.rfind("type ", 0) == 0) j["type"] = sr.type; else j["type"] = sr.name;
        for (const Field &f : sr.fields) j[f.key] = f.value;
        subs.push_back(std::move(j));
      }
      s["subRecords"] = std::move(subs);
    }
    styles.push_back(std::move(s));
  }
  out["styles"] = std::move(styles);
  return out;
}

std::string blockToTable(const DecodedBlock &block) {
  std::string out = block.kind == BlockKind::Style ? "HostStyleBlock" : "HostDocumentBlock";
  for (const Field &f : block.header) out += "  " + f.key + "=" + f.text;
  out += "\n";
  if (block.records.empty()) {
    out += "(no style records)\n";
    return out;
  }
  auto kindText = [](const DecodedRecord &r) {
    const char *k = kindWord(r.kind);
    return k ? std::string(k) : "kind " + std::to_string(r.kind);
  };
  std::size_t numberWidth = 1, nameWidth = 4, kindWidth = 4;
  for (const DecodedRecord &r : block.records) {
    numberWidth = std::max(numberWidth, std::to_string(r.number).size());
    nameWidth = std::max(nameWidth, displayWidth(r.name));
    kindWidth = std::max(kindWidth, kindText(r).size());
  }
  nameWidth = std::min<std::size_t>(nameWidth, 32);
  // Names may hold non-ASCII letters: columns are counted in characters.
  auto pad = [](std::string s, std::size_t w) {
    std::size_t width = displayWidth(s);
    if (width < w) s.append(w - width, ' ');
    return s;
  };
  std::string lead(numberWidth + 2 + nameWidth + 2 + kindWidth + 2, ' ');
  out += pad("#", numberWidth) + "  " + pad("name", nameWidth) + "  " + pad("kind", kindWidth) + "  fields\n";
  for (const DecodedRecord &r : block.records) {
    std::string num = std::to_string(r.number);
    out += std::string(numberWidth - num.size(), ' ') + num + "  ";
    if (displayWidth(r.name) > nameWidth)
      out += r.name + "\n" + std::string(numberWidth + 2 + nameWidth + 2, ' ');
    else
      out += pad(r.name, nameWidth) + "  ";
    out += pad(kindText(r), kindWidth) + "  ";
    std::string fields;
    if (r.basedOn != 0) fields = "basedOn=" + std::to_string(r.basedOn);
    for (const Field &f : r.fields)
      if (!f.quiet) appendJoined(fields, "  ", f.key + "=" + f.text);
    out += (fields.empty() ? "-" : fields) + "\n";
    for (const DecodedSubRecord &sr : r.subRecords) {
      out += lead + "+ " + sr.name;
      for (const Field &f : sr.fields) {
        // The sub-record's name says what its main value is.
        if (f.key == "code")
          out += " (" + f.text + ")";
        else if (f.key == "display" || f.key == "value" || f.key == "side" || f.key == "points" ||
                 f.key == "percent" || f.key == "cell")
          out += " " + f.text;
        else
          out += " " + f.key + "=" + f.text;
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace cssfilter_cli

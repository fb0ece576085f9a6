/*
 * Turns the fields of one style record into CSS property and value pairs and pushes them into the
 * caller's sink. recordDeclarations looks at the record's kind and runs the paragraph group, the
 * character group or both, so the order of the statements here is the order of the declarations.
 * Each group loads its fields straight from the record bytes. Computed values are put together in
 * local ValueText buffers by the append functions and passed as views, so a sink must copy
 * whatever it needs after add() returns. Nothing is carried over from one record to the next.
 */
#include "export/record_declarations.h"

#include <algorithm>
#include <cstdlib>

#include "css/properties.h"
#include "host/blocks.h"

namespace cssfilter {

namespace {

namespace rec = host::record;
namespace flag = host::charflag;
namespace word = host::flagsword;

// One value built from a number and a unit, handed straight to the sink.
void addPoints(DeclarationSink& out, PropertyId property, std::int32_t twips) {
  ValueText value;
  appendNumber(value, twips);
  value.append("pt");
  out.add(property, value.view());
}

void paragraphGroup(Bytes record, bool isBody, DeclarationSink& out) {
  static constexpr std::string_view kAlignments[] = {"left", "right", "center", "justify"};
  const std::uint16_t border = loadU16(record, rec::Border);
  const std::uint16_t sides = border & host::border::Sides;
  // A rule with borders and no display is a table cell to the import; a
  // bordered paragraph says that it is a block.
  if (sides != 0) out.add(prop::Display, "block");

  const std::uint16_t flags = loadU16(record, rec::ParaFlags);
  // The mask keeps the two alignment bits, so the index is 0 to 3 and always falls inside the
  // four-entry table.
  out.add(prop::TextAlign, kAlignments[(flags >> word::AlignmentShift) & 3]);
  if (flags & word::KeepTogether) out.add(prop::PageBreakInside, "avoid");
  if (flags & word::KeepWithNext) out.add(prop::PageBreakAfter, "avoid");
  if (flags & word::PageBreakBefore) out.add(prop::PageBreakBefore, "always");
  static constexpr struct {
    std::uint16_t bit;
    std::string_view lines;
  } kWidows[] = {{word::Widow2, "2"}, {word::Widow3, "3"}, {word::Widow4, "4"}};
  // Each bit is tested on its own, so the sink gets one widows and orphans pair per set bit, in
  // the order 2, 3, 4.
  for (const auto& widow : kWidows) {
    if (flags & widow.bit) {
      out.add(prop::Widows, widow.lines);
      out.add(prop::Orphans, widow.lines);
    }
  }
  // No widow control: one line may stand alone at either end (a rule that
  // says nothing gets two-line control).
  if ((flags & (word::Widow2 | word::Widow3 | word::Widow4)) == 0) {
    out.add(prop::Widows, "1");
    out.add(prop::Orphans, "1");
  }

  if (!isBody) {
    ValueText margin;
    // The order of the CSS margin shorthand: top, right, bottom, left. Stored values of 240, 0,
    // 120 and 720 twips come out as "12pt 0pt 6pt 36pt".
    const std::size_t order[] = {rec::SpaceBefore, rec::RightIndent, rec::SpaceAfter, rec::LeftIndent};
    for (std::size_t offset : order) {
      if (!margin.empty()) margin.append(' ');
      appendNumber(margin, loadI16(record, offset));
      margin.append("pt");
    }
    out.add(prop::Margin, margin.view());
  }
  // A first-line indent, negative for a hanging one.
  if (const std::int16_t indent = loadI16(record, rec::FirstIndent); indent != 0) {
    addPoints(out, prop::TextIndent, indent);
  }

  const std::uint16_t spacing = loadU16(record, rec::LineSpacing);
  if (spacing != 0) {
    // The top bit tells the two meanings of the field apart. With it set, the low 15 bits are a
    // height in twips: 0x8118 leaves 280, written "14pt". With it clear, the value is a
    // percentage: 150 gives "150%". Zero states no line height.
    if (spacing & 0x8000) {
      addPoints(out, prop::LineHeight, spacing & 0x7FFF);
    } else {
      ValueText percent;
      appendInteger(percent, spacing);
      percent.append('%');
      out.add(prop::LineHeight, percent.view());
    }
  }

  if (sides != 0) {
    out.add(prop::BorderColor, "black");
    out.add(prop::BorderStyle, (border & host::border::Double) ? "double" : "solid");
    // In points, like every other length, so that the width comes back as
    // it went out.
    ValueText amount;
    appendNumber(amount, loadU16(record, rec::BorderWidth));
    ValueText pattern;
    appendSidePattern(pattern, sides, amount.view(), "pt");
    out.add(prop::BorderWidth, pattern.view());
    // The pattern holds its own copy of the amount's bytes, and both buffers must be emptied
    // before reuse, since append() only adds to the end.
    amount.clear();
    pattern.clear();
    appendNumber(amount, loadU16(record, rec::BorderDistance));
    appendSidePattern(pattern, sides, amount.view(), "pt");
    out.add(prop::Padding, pattern.view());
  }

  const std::uint16_t listType = loadU16(record, rec::ListType);
  // Type 1 writes no list properties. Types 3 to 7 pick entries 0 to 4 of the numbering names, and
  // any other type is a bullet whose shape comes from the bullet byte, "disc" unless it is 0x6F or
  // 0x7F.
  if (listType != 1) {
    if (listType >= 3 && listType <= 7) {
      out.add(prop::ListStyleType, listNumberingNames[listType - 3]);
    } else {
      const std::uint8_t bullet = loadU8(record, rec::Bullet);
      out.add(prop::ListStyleType, bullet == 0x6F ? "circle" : bullet == 0x7F ? "square" : "disc");
    }
    // A hanging first line puts the marker outside the text block; a zero or positive indent puts
    // it inside.
    out.add(prop::ListStylePosition, loadI16(record, rec::FirstIndent) < 0 ? "outside" : "inside");
  }
}

bool isQuote(char c) { return c == '"' || c == '\''; }

void characterGroup(Bytes record, bool paragraph, DeclarationSink& out) {
  const std::uint32_t flags = loadU32(record, rec::CharFlags);
  // A paragraph style carries every character attribute.
  auto has = [&](std::uint32_t bit) { return paragraph || (flags & bit) != 0; };

  if (has(flag::Face)) {
    // The field is read through a raw pointer below, so its whole extent is checked first. The
    // search for the zero byte stops at the end of the field, so a face that fills it needs no
    // terminator.
    requireInside(record, rec::FaceAnsi, rec::kFaceAnsiSize);
    const char* stored = reinterpret_cast<const char*>(record.data() + rec::FaceAnsi);
    std::string_view face(stored, std::find(stored, stored + rec::kFaceAnsiSize, '\0') - stored);
    if (!face.empty()) {
      // One pair of outer quotes goes; a lone quote is both the first and
      // the last character.
      if (isQuote(face.front()) && isQuote(face.back())) {
        face = face.size() == 1 ? std::string_view() : face.substr(1, face.size() - 2);
      }
      out.add(prop::FontFamily, face);
    }
  }
  // Both -240 and 240 give "12pt". Zero states no size, even for a paragraph style.
  const std::int16_t size = loadI16(record, rec::FontSize);
  // Stored sizes are negative; a positive one (the host's cell height) is
  // the same size, and CSS has no negative font sizes.
  if (has(flag::Size) && size != 0) addPoints(out, prop::FontSize, std::abs(std::int32_t{size}));
  const std::int16_t weight = loadI16(record, rec::FontWeight);
  if (has(flag::Weight) && weight != 0) {
    // 700 is "bold"; 400 and anything outside 1 to 1000 is "normal". So 600 is written "600" and
    // 1200 "normal", while 0 writes nothing.
    if (weight == 400 || weight == 700 || weight < 1 || weight > 1000) {
      out.add(prop::FontWeight, weight == 700 ? "bold" : "normal");
    } else {
      ValueText number;
      appendInteger(number, weight);
      out.add(prop::FontWeight, number.view());
    }
  }
  if (has(flag::Italic)) out.add(prop::FontStyle, loadU8(record, rec::Italic) != 0 ? "italic" : "normal");

  ValueText decoration;
  // The trailing space separates the two keywords when both apply, giving "underline
  // line-through".
  if (has(flag::Underline) && loadU8(record, rec::Underline) != 0) decoration.append("underline ");
  if (has(flag::StrikeThrough) && loadU8(record, rec::StrikeThrough) != 0) decoration.append("line-through");
  if (!decoration.empty()) {
    out.add(prop::TextDecoration, decoration.view());
  } else if (loadU16(record, rec::Kind) == rec::kCharacterStyle &&
             (flags & (flag::Underline | flag::StrikeThrough)) != 0) {
    // A character style whose flag is set but whose value is off states "none" explicitly. A
    // paragraph style with neither line writes no text-decoration at all.
    out.add(prop::TextDecoration, "none");
  }

  const std::uint32_t text = loadU32(record, rec::TextColor);
  // A paragraph style passes every flag test, so the reserved "no colour" values are what keep an
  // unset colour out of its rule.
  if (has(flag::TextColor) && text != host::kNoTextColor) {
    ValueText color;
    appendColor(color, text);
    out.add(prop::Color, color.view());
  }
  const std::uint32_t back = loadU32(record, rec::BackColor);
  if (has(flag::BackColor) && back != host::kNoBackColorAlt && back != host::kNoBackColor) {
    ValueText color;
    appendColor(color, back);
    out.add(prop::BackgroundColor, color.view());
  }
}

// The decimal digits of `magnitude`.
void appendDigits(ValueText& out, std::uint64_t magnitude) {
  // Twenty digits hold the largest 64-bit value. They are produced lowest first and written back
  // in reverse; the loop runs at least once, so 0 gives "0".
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count != 0) out.append(digits[--count]);
}

}  // namespace

void appendNumber(ValueText& out, std::int32_t twips) {
  // twips / 20 = whole + hundredths / 100 exactly, since 20 divides 100.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(twips));
  // The remainder is at most 19, so this is at most 95 and two digits are enough. For -65: 65 / 20
  // is 3, the remainder 5 gives 25, hence "-3.25". The sign is written separately because a value
  // such as -10 has a whole part of 0 and must still read "-0.5".
  const std::int64_t hundredths = (magnitude % 20) * 5;
  if (twips < 0) out.append('-');
  appendDigits(out, static_cast<std::uint64_t>(magnitude / 20));
  if (hundredths != 0) {
    out.append('.');
    out.append(static_cast<char>('0' + hundredths / 10));
    if (hundredths % 10 != 0) out.append(static_cast<char>('0' + hundredths % 10));
  }
}

void appendInteger(ValueText& out, std::int64_t value) {
  if (value < 0) out.append('-');
  // The magnitude in unsigned arithmetic, which also holds that of INT64_MIN.
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  appendDigits(out, magnitude);
}

void appendColor(ValueText& out, std::uint32_t color) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.append('#');
  // The lowest byte is red and goes out first: 0x00336699 becomes "#996633".
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned byte = (color >> shift) & 0xFF;
    out.append(kHex[byte >> 4]);
    out.append(kHex[byte & 0xF]);
  }
}

void appendSidePattern(ValueText& out, std::uint16_t sides, std::string_view width, std::string_view unit) {
  namespace b = host::border;
  auto side = [&](std::uint16_t bit) {
    // A clear side still gets the unit, so it reads "0pt".
    out.append((sides & bit) ? width : std::string_view("0"));
    out.append(unit);
  };
  auto sideThen = [&](std::uint16_t bit) {
    side(bit);
    out.append(' ');
  };
  const std::uint16_t s = sides & b::Sides;
  if (s == b::Sides) return side(b::Top);
  // Two values mean top and bottom, then left and right. Left and right borders of 1pt give "0pt
  // 1pt".
  if (s == (b::Left | b::Right) || s == (b::Top | b::Bottom)) {
    sideThen(b::Top);
    return side(b::Left);
  }
  const bool left = (s & b::Left) != 0;
  const bool right = (s & b::Right) != 0;
  // Only the four-value form can give left and right different widths: a left border alone is "0pt
  // 0pt 0pt 1pt".
  if (left != right) {
    sideThen(b::Top);
    sideThen(b::Right);
    sideThen(b::Bottom);
    return side(b::Left);
  }
  // Here left equals right and top differs from bottom, so the middle value serves both left and
  // right. Left, top and right set gives "1pt 1pt 0pt".
  sideThen(b::Top);
  sideThen(b::Left);
  side(b::Bottom);
}

void recordDeclarations(Bytes record, bool isBodyStyle, DeclarationSink& out) {
  const std::uint16_t kind = loadU16(record, rec::Kind);
  const bool paragraph = kind == rec::kParagraphStyle;
  if (paragraph) paragraphGroup(record, isBodyStyle, out);
  // What makes the import read the rule as a character style.
  if (kind == rec::kCharacterStyle) out.add(prop::Display, "inline");
  // With no flag bits set, the character group could add nothing for a style that is not a
  // paragraph style, since each of its declarations then needs a bit.
  if (paragraph || loadU32(record, rec::CharFlags) != 0) characterGroup(record, paragraph, out);
}

}  // namespace cssfilter

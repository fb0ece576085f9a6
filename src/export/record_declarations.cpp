#include "export/record_declarations.h"

#include <algorithm>
#include <cstdlib>

#include "css/properties.h"
#include "css/stylesheet.h"
#include "filter/export_context.h"
#include "filter/host_blocks.h"

namespace cssfilter {

namespace {

namespace rec = host::record;
namespace flag = host::charflag;
namespace word = host::flagsword;

class DeclarationSink {
 public:
  explicit DeclarationSink(DeclarationList& list) : list_(list) {}
  void add(PropertyId id, std::string_view value) {
    std::unique_ptr<Declaration> declaration = StyleFactory::instance().createDeclaration(id, value);
    if (declaration) list_.push_back(std::move(declaration));
  }

 private:
  DeclarationList& list_;
};

std::string points(std::int32_t twips) { return formatNumber(twips) + "pt"; }

void paragraphGroup(const ExportContext& context, Bytes record, bool isBody, DeclarationSink& out) {
  static constexpr const char* kAlignments[] = {"left", "right", "center", "justify"};
  const std::uint16_t flags = loadU16(record, rec::ParaFlags);
  out.add(prop::TextAlign, kAlignments[(flags >> word::AlignmentShift) & 3]);
  if (flags & word::KeepTogether) out.add(prop::PageBreakInside, "avoid");
  if (flags & word::KeepWithNext) out.add(prop::PageBreakAfter, "avoid");
  if (flags & word::PageBreakBefore) out.add(prop::PageBreakBefore, "always");
  static constexpr struct {
    std::uint16_t bit;
    const char* lines;
  } kWidows[] = {{word::Widow2, "2"}, {word::Widow3, "3"}, {word::Widow4, "4"}};
  for (const auto& widow : kWidows) {
    if (flags & widow.bit) {
      out.add(prop::Widows, widow.lines);
      out.add(prop::Orphans, widow.lines);
    }
  }

  if (!isBody) {
    out.add(prop::Margin, points(loadI16(record, rec::SpaceBefore)) + " " +
                              points(loadI16(record, rec::RightIndent)) + " " +
                              points(loadI16(record, rec::SpaceAfter)) + " " +
                              points(loadI16(record, rec::LeftIndent)));
  }

  const std::uint16_t spacing = loadU16(record, rec::LineSpacing);
  if (spacing != 0) {
    if (spacing & 0x8000) {
      out.add(prop::LineHeight, points(spacing & 0x7FFF));
    } else {
      out.add(prop::LineHeight, formatInteger(spacing) + "%");
    }
  }

  const std::uint16_t border = loadU16(record, rec::Border);
  const std::uint16_t sides = border & host::border::Sides;
  if (sides != 0) {
    out.add(prop::BorderColor, "black");
    out.add(prop::BorderStyle, (border & host::border::Double) ? "double" : "solid");
    // A border that is there is at least one pixel wide: a thin one would
    // otherwise be written "solid" and 0px wide, which hides it.
    const std::uint16_t width = loadU16(record, rec::BorderWidth);
    const std::int64_t pixels = width == 0 ? 0 : std::max<std::int64_t>(1, twipsToPixels(width, context.pixelsPerInch));
    out.add(prop::BorderWidth, sidePattern(sides, formatInteger(pixels), "px"));
    out.add(prop::Padding, sidePattern(sides, formatNumber(loadU16(record, rec::BorderDistance)), "pt"));
  }

  const std::uint16_t listType = loadU16(record, rec::ListType);
  if (listType != 1) {
    if (listType >= 3 && listType <= 7) {
      out.add(prop::ListStyleType, listNumberingNames[listType - 3]);
    } else {
      const std::uint8_t bullet = loadU8(record, rec::Bullet);
      out.add(prop::ListStyleType, bullet == 0x6F ? "circle" : bullet == 0x7F ? "square" : "disc");
    }
    out.add(prop::ListStylePosition, loadI16(record, rec::FirstIndent) < 0 ? "outside" : "inside");
  }
}

void characterGroup(Bytes record, bool paragraph, DeclarationSink& out) {
  const std::uint32_t flags = loadU32(record, rec::CharFlags);
  // A paragraph style carries every character attribute.
  auto has = [&](std::uint32_t bit) { return paragraph || (flags & bit) != 0; };

  if (has(flag::Face)) {
    std::string face;
    for (std::size_t i = 0; i < rec::kFaceAnsiSize; ++i) {
      const std::uint8_t byte = loadU8(record, rec::FaceAnsi + i);
      if (byte == 0) break;
      face.push_back(static_cast<char>(byte));
    }
    if (!face.empty()) out.add(prop::FontFamily, face);
  }
  const std::int16_t size = loadI16(record, rec::FontSize);
  // Stored sizes are negative; a positive one (the host's cell height) is
  // the same size, and CSS has no negative font sizes.
  if (has(flag::Size) && size != 0) out.add(prop::FontSize, points(std::abs(std::int32_t{size})));
  const std::int16_t weight = loadI16(record, rec::FontWeight);
  if (has(flag::Weight) && weight != 0) out.add(prop::FontWeight, weight == 700 ? "bold" : "normal");
  if (has(flag::Italic)) out.add(prop::FontStyle, loadU8(record, rec::Italic) != 0 ? "italic" : "normal");

  std::string decoration;
  if (has(flag::Underline) && loadU8(record, rec::Underline) != 0) decoration += "underline ";
  if (has(flag::StrikeThrough) && loadU8(record, rec::StrikeThrough) != 0) decoration += "line-through";
  if (!decoration.empty()) {
    out.add(prop::TextDecoration, decoration);
  } else if (loadU16(record, rec::Kind) == rec::kCharacterStyle &&
             (flags & (flag::Underline | flag::StrikeThrough)) != 0) {
    out.add(prop::TextDecoration, "none");
  }

  const std::uint32_t text = loadU32(record, rec::TextColor);
  if (has(flag::TextColor) && text != host::kNoTextColor) out.add(prop::Color, colorText(text));
  const std::uint32_t back = loadU32(record, rec::BackColor);
  if (has(flag::BackColor) && back != host::kNoBackColorAlt && back != host::kNoBackColor) {
    out.add(prop::BackgroundColor, colorText(back));
  }
}

}  // namespace

std::string formatNumber(std::int32_t twips) {
  // twips / 20 = whole + hundredths / 100 exactly, since 20 divides 100.
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(twips));
  const std::int64_t whole = magnitude / 20;
  const std::int64_t hundredths = (magnitude % 20) * 5;
  std::string text = twips < 0 ? "-" : "";
  text += std::to_string(whole);
  if (hundredths != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  return text;
}

std::string formatInteger(std::int64_t value) { return std::to_string(value); }

std::int64_t twipsToPixels(std::int32_t twips, int pixelsPerInch) {
  // Integer arithmetic gives the rounding of the exact quotient.
  const std::int64_t product = static_cast<std::int64_t>(twips) * pixelsPerInch;
  const std::int64_t magnitude = (2 * std::llabs(product) + 1440) / 2880;
  return product < 0 ? -magnitude : magnitude;
}

std::string colorText(std::uint32_t color) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned byte = (color >> shift) & 0xFF;
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

std::string sidePattern(std::uint16_t sides, std::string_view width, std::string_view unit) {
  auto side = [&](std::uint16_t bit) {
    std::string value((sides & bit) ? width : std::string_view("0"));
    value += unit;
    return value;
  };
  namespace b = host::border;
  const std::uint16_t s = sides & b::Sides;
  if (s == b::Sides) return side(b::Top);
  if (s == (b::Left | b::Right)) return side(b::Top) + " " + side(b::Left);
  if (s == (b::Top | b::Bottom)) return side(b::Top) + " " + side(b::Left);
  const bool left = (s & b::Left) != 0;
  const bool right = (s & b::Right) != 0;
  if (left != right) {
    return side(b::Top) + " " + side(b::Right) + " " + side(b::Bottom) + " " + side(b::Left);
  }
  return side(b::Top) + " " + side(b::Left) + " " + side(b::Bottom);
}

void recordDeclarations(const ExportContext& context, Bytes record, bool isBodyStyle,
                        DeclarationList& declarations) {
  DeclarationSink out(declarations);
  const std::uint16_t kind = loadU16(record, rec::Kind);
  const bool paragraph = kind == rec::kParagraphStyle;
  if (paragraph) paragraphGroup(context, record, isBodyStyle, out);
  if (paragraph || loadU32(record, rec::CharFlags) != 0) characterGroup(record, paragraph, out);
}

}  // namespace cssfilter

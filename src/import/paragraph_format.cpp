// Paragraph formatting on import.
#include "import/paragraph_format.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "filter/import_context.h"
#include "import/box_format.h"
#include "import/record_fields.h"
#include "import/rule_conversion.h"
#include "values/length.h"

namespace cssfilter {
namespace {

namespace record = host::record;
namespace paraflag = host::paraflag;
namespace flagsword = host::flagsword;

bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

void convertAlignment(ImportContext& context) {
  std::uint16_t alignment = 0;
  switch (keywordOf(context, prop::TextAlign)) {
    case kw::Right: alignment = 1; break;
    case kw::Center: alignment = 2; break;
    case kw::Justify: alignment = 3; break;
    default: return;  // "left" is the host's default
  }
  const std::uint16_t word = loadU16(context.fixedPart(), record::ParaFlags);
  storeU16(context.fixedPart(), record::ParaFlags,
           static_cast<std::uint16_t>((word & flagsword::FlowMask) |
                                      (alignment << flagsword::AlignmentShift)));
  context.setParaFlags(paraflag::Alignment);
}

void convertFlowFlags(ImportContext& context) {
  std::uint16_t flow = 0;
  if (keywordOf(context, prop::PageBreakInside) == kw::Avoid) flow = flagsword::KeepTogether;
  if (keywordOf(context, prop::PageBreakAfter) == kw::Avoid) flow |= flagsword::KeepWithNext;
  if (keywordOf(context, prop::PageBreakBefore) == kw::Always) flow |= flagsword::PageBreakBefore;

  std::int64_t widows = 2;
  std::int64_t orphans = 2;
  if (const std::string value = valueOf(context, prop::Widows); !value.empty()) {
    widows = leadingInteger(value);
  }
  if (const std::string value = valueOf(context, prop::Orphans); !value.empty()) {
    orphans = leadingInteger(value);
  }
  const std::int64_t lines = std::max(widows, orphans);
  if (lines == 2) {
    flow |= flagsword::Widow2;
  } else if (lines == 3) {
    flow |= flagsword::Widow3;
  } else if (lines >= 4) {
    flow |= flagsword::Widow4;
  }

  if (flow == 0) return;
  const std::uint16_t word = loadU16(context.fixedPart(), record::ParaFlags);
  storeU16(context.fixedPart(), record::ParaFlags,
           static_cast<std::uint16_t>((word & ~flagsword::FlowMask) | flow));
  context.setParaFlags(paraflag::FlowFlags);
}

void convertLineSpacing(ImportContext& context) {
  const std::string value = valueOf(context, prop::LineHeight);
  if (value.empty()) return;
  std::uint16_t spacing = 0;
  if (equalsIgnoringAsciiCase(value, "normal")) {
    spacing = 100;
  } else {
    // Bit 15 marks an exact spacing in twips, so both an exact spacing and
    // a percentage have 15 bits; a negative line height is no spacing.
    const CssLength length = parseLength(value);
    std::int32_t amount;
    std::uint16_t exact = 0;
    if (isAbsoluteUnit(length.unit)) {
      amount = toTwips(length.number, length.unit);
      exact = 0x8000;
    } else if (length.unit == LengthUnit::Em) {
      amount = truncateToInt32(length.number * 100);
    } else if (length.unit == LengthUnit::Percent) {
      amount = truncateToInt32(length.number);
    } else {
      return;
    }
    if (amount < 0) return;
    spacing = static_cast<std::uint16_t>(saturate16(amount, 0, kMaxField16) | exact);
  }
  storeU16(context.fixedPart(), record::LineSpacing, spacing);
  context.setParaFlags(paraflag::LineSpacing);
}

void convertTextIndent(ImportContext& context) {
  const std::string value = valueOf(context, prop::TextIndent);
  if (value.empty()) return;
  const CssLength length = parseLength(value);
  if (isAbsoluteUnit(length.unit)) {
    storeU16(context.fixedPart(), record::FirstIndent,
             saturate16(toTwips(length.number, length.unit)));
    context.setParaFlags(paraflag::FirstIndent);
  } else if (length.unit == LengthUnit::Percent) {
    context.appendValueSubRecord(host::subrecord::TextIndent, host::subrecord::kPercent,
                                 truncateToInt32(length.number));
  } else if (length.unit == LengthUnit::Em) {
    context.appendValueSubRecord(host::subrecord::TextIndent, host::subrecord::kPercent,
                                 truncateToInt32(length.number * 100));
  }
}

void convertParagraphBorder(ImportContext& context) {
  const BorderSummary borders = collectBorders(context);
  if (!borders.any) return;
  storeU16(context.fixedPart(), record::BorderWidth,
           saturate16(borders.commonWidth, 0, kMaxField16));
  context.setParaFlags(paraflag::BorderWidth);
  if (borders.commonWidth != 0) {
    storeU16(context.fixedPart(), record::Border, low16(borders.mask));
    context.setParaFlags(paraflag::BorderMask);
  }
}

void convertWhiteSpace(ImportContext& context) {
  std::uint32_t code = 0;
  switch (keywordOf(context, prop::WhiteSpace)) {
    case kw::Normal: code = host::code::WhiteSpaceNormal; break;
    case kw::Pre: code = host::code::WhiteSpacePre; break;
    case kw::Nowrap: code = host::code::WhiteSpaceNowrap; break;
    default: return;
  }
  context.appendSubRecord(host::subrecord::kHeadSize, host::subrecord::WhiteSpace, code);
}

}  // namespace

std::int64_t leadingInteger(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && isCSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    const int digit = text[pos] - '0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

void collectMargins(ImportContext& context) {
  if (context.merged.empty()) return;

  // Sides in the order left, top, right, bottom.
  static constexpr std::array<PropertyId, 4> kSides = {prop::MarginLeft, prop::MarginTop,
                                                      prop::MarginRight, prop::MarginBottom};
  std::array<double, 4> numbers = {-1, -1, -1, -1};
  std::array<LengthUnit, 4> units = {LengthUnit::None, LengthUnit::None, LengthUnit::None,
                                     LengthUnit::None};
  for (int side = 0; side < 4; ++side) {
    if (!context.merged.has(kSides[side])) continue;
    const CssLength length = parseLength(context.merged.value(kSides[side]));
    numbers[side] = length.number;
    units[side] = length.unit;
  }

  bool equal = true;
  for (int side = 1; side < 4; ++side) {
    if (numbers[side] != numbers[0] || units[side] != units[0]) equal = false;
  }
  std::array<std::int32_t, 4> twips{};
  for (int side = 0; side < 4; ++side) {
    twips[side] = isAbsoluteUnit(units[side]) ? toTwips(numbers[side], units[side]) : -1;
  }

  static constexpr std::array<std::uint32_t, 4> kSideWords = {
      host::subrecord::kMarginLeft, host::subrecord::kMarginTop, host::subrecord::kMarginRight,
      host::subrecord::kMarginBottom};
  if (equal) {
    // One sub-record for all sides; paragraph styles need none.
    if (context.tableLike && twips[0] >= 0) {
      context.appendValueSubRecord(host::subrecord::Margin, host::subrecord::kMarginLeft,
                                   twips[0]);
    }
  } else {
    for (int side = 0; side < 4; ++side) {
      if (twips[side] >= 0) {
        context.appendValueSubRecord(host::subrecord::Margin, kSideWords[side], twips[side]);
      }
    }
  }

  struct Field {
    std::size_t offset;
    std::uint32_t flag;
  };
  static constexpr std::array<Field, 4> kFields = {{
      {record::LeftIndent, paraflag::LeftIndent},
      {record::SpaceBefore, paraflag::SpaceBefore},
      {record::RightIndent, paraflag::RightIndent},
      {record::SpaceAfter, paraflag::SpaceAfter},
  }};
  for (int side = 0; side < 4; ++side) {
    if (twips[side] < 0) continue;
    storeU16(context.fixedPart(), kFields[side].offset, saturate16(twips[side], 0, kMaxField16));
    context.setParaFlags(kFields[side].flag);
  }
}

void convertParagraphFormat(ImportContext& context) {
  convertAlignment(context);
  convertFlowFlags(context);
  convertLineSpacing(context);
  if (!context.tableLike) {
    convertTextIndent(context);
    convertParagraphBorder(context);
    collectMargins(context);
    convertBox(context);
  }
  if (!context.floatDone) convertFloat(context);
  convertWhiteSpace(context);
}

}  // namespace cssfilter

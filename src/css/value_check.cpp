#include "css/value_check.h"

#include <initializer_list>

#include "css/properties.h"
#include "css/scanner.h"
#include "values/color.h"

namespace cssfilter {

namespace {

bool oneOf(ValueId k, std::initializer_list<ValueId> accepted) {
  if (k == 0) return false;
  for (const ValueId a : accepted) {
    if (k == a) return true;
  }
  return false;
}

bool inRange(ValueId k, ValueId first, ValueId last) { return k >= first && k <= last; }

}  // namespace

bool isLengthValue(std::string_view text) {
  if (text.empty()) return false;
  const auto first = static_cast<unsigned char>(text[0]);
  if (!ascii::isDigit(first) && first != '-' && first != '.') return false;

  std::size_t i = 0;
  if (text[i] == '-') ++i;
  while (i < text.size() && (ascii::isDigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
  if (i == text.size()) return false;  // no unit

  const char u = text[i];
  if (u == '%') return true;
  if (i + 1 == text.size()) return false;
  const char v = text[i + 1];
  switch (u) {
    case 'c': return v == 'm';
    case 'e': return v == 'm';
    case 'i': return v == 'n';
    case 'm': return v == 'm';
    case 'p': return v == 't' || v == 'x' || v == 'c';
    default: return false;
  }
}

bool isAllDigits(std::string_view text) {
  for (const char c : text) {
    if (!ascii::isDigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool isValidValue(PropertyId id, std::string& text) {
  ascii::lowerInPlace(text);
  const ValueId k = valueIdFromName(std::string_view(text));
  const auto length = [&] { return isLengthValue(text); };
  const auto digits = [&] { return isAllDigits(text); };
  const auto colour = [&] { return isColorValue(text); };

  switch (id) {
    case prop::BackgroundAttachment:
      return oneOf(k, {kw::Fixed, kw::Scroll});
    case prop::BackgroundColor:
      return colour();
    case prop::BackgroundImage:
    case prop::BackgroundPosition:
    case prop::BackgroundRepeat:
      return false;
    case prop::BorderCollapse:
      return oneOf(k, {kw::Collapse, kw::Separate});
    case prop::BorderSpacing:
      return length();
    case prop::BorderTopColor:
    case prop::BorderRightColor:
    case prop::BorderBottomColor:
    case prop::BorderLeftColor:
      return colour();
    case prop::BorderTopStyle:
    case prop::BorderRightStyle:
    case prop::BorderBottomStyle:
    case prop::BorderLeftStyle:
      return inRange(k, kw::None, kw::Outset);
    case prop::BorderTopWidth:
    case prop::BorderRightWidth:
    case prop::BorderBottomWidth:
    case prop::BorderLeftWidth:
      return oneOf(k, {kw::Medium, kw::Thick, kw::Thin}) || length();
    case prop::Bottom:
      return k == kw::Auto || length();
    case prop::CaptionSide:
      return oneOf(k, {kw::Top, kw::Bottom});
    case prop::Clear:
      return oneOf(k, {kw::None, kw::Left, kw::Right, kw::Both});
    case prop::Clip:
      return false;
    case prop::Color:
      return colour();
    case prop::Content:
    case prop::CounterIncrement:
    case prop::CounterReset:
    case prop::Cursor:
      return false;
    case prop::Direction:
      return oneOf(k, {kw::Ltr, kw::Rtl});
    case prop::Display:
      // Not "compact" or "marker" (82, 83).
      return k == kw::None || inRange(k, kw::Inline, kw::RunIn) ||
             inRange(k, kw::Table, kw::TableCaption);
    case prop::EmptyCells:
      return oneOf(k, {kw::Show, kw::Hide});
    case prop::Float:
      return oneOf(k, {kw::None, kw::Left, kw::Right});
    case prop::FontFamily:
      return true;
    case prop::FontSize:
      // Size keywords are refused here; only lengths and plain numbers pass.
      return length() || digits();
    case prop::FontStyle:
      return oneOf(k, {kw::Italic, kw::Oblique, kw::Normal});
    case prop::FontVariant:
      return oneOf(k, {kw::Normal, kw::SmallCaps});
    case prop::FontWeight:
      return inRange(k, kw::Normal, kw::N900);
    case prop::Height:
    case prop::Left:
      return k == kw::Auto || length();
    case prop::LetterSpacing:
    case prop::LineHeight:
      return k == kw::Normal || length();
    case prop::ListStylePosition:
      return oneOf(k, {kw::Inside, kw::Outside});
    case prop::ListStyleType:
      // Not "hebrew" (70) or the types from "cjk-ideographic" (73) on.
      return k == kw::None || inRange(k, kw::Disc, kw::UpperLatin) ||
             oneOf(k, {kw::Armenian, kw::Georgian});
    case prop::MarginTop:
    case prop::MarginRight:
    case prop::MarginBottom:
    case prop::MarginLeft:
      return length();
    case prop::MaxHeight:
    case prop::MaxWidth:
    case prop::MinHeight:
    case prop::MinWidth:
      return length();
    case prop::Orphans:
      return digits();
    case prop::OutlineColor:
      return colour() || k == kw::Invert;
    case prop::OutlineStyle:
      return inRange(k, kw::None, kw::Outset);
    case prop::OutlineWidth:
      return oneOf(k, {kw::Medium, kw::Thick, kw::Thin}) || length();
    case prop::Overflow:
      return oneOf(k, {kw::Hidden, kw::Auto, kw::Visible, kw::Scroll});
    case prop::PaddingTop:
    case prop::PaddingRight:
    case prop::PaddingBottom:
    case prop::PaddingLeft:
      return length();
    case prop::PageBreakAfter:
    case prop::PageBreakBefore:
      return oneOf(k, {kw::Left, kw::Right, kw::Auto, kw::Always, kw::Avoid});
    case prop::PageBreakInside:
      return oneOf(k, {kw::Auto, kw::Avoid});
    case prop::Position:
      return oneOf(k, {kw::Absolute, kw::Fixed, kw::Relative, kw::Static});
    case prop::Quotes:
      return !text.empty();
    case prop::Right:
      return k == kw::Auto || length();
    case prop::TableLayout:
      return oneOf(k, {kw::Auto, kw::Fixed});
    case prop::TextAlign:
      return oneOf(k, {kw::Left, kw::Right, kw::Center, kw::Justify});
    case prop::TextDecoration:
      return true;
    case prop::TextDecorationColor:
      return colour();
    case prop::TextIndent:
      return length();
    case prop::TextTransform:
      return oneOf(k, {kw::None, kw::Capitalize, kw::Uppercase, kw::Lowercase});
    case prop::Top:
      return k == kw::Auto || length();
    case prop::UnicodeBidi:
      return oneOf(k, {kw::Normal, kw::BidiOverride, kw::Embed});
    case prop::VerticalAlign:
      return inRange(k, kw::Baseline, kw::TextBottom);
    case prop::Visibility:
      return oneOf(k, {kw::Hidden, kw::Visible, kw::Collapse});
    case prop::WhiteSpace:
      return oneOf(k, {kw::Normal, kw::Nowrap, kw::Pre});
    case prop::Widows:
      return digits();
    case prop::Width:
      return length();  // "auto" is not kept for widths
    case prop::WordSpacing:
      return length() || k == kw::Normal;
    case prop::ZIndex:
      return digits() || k == kw::Auto;
    default:
      // 0, font-size-adjust, font-stretch, list-style-image, marker-offset,
      // page, size, text-shadow and every shorthand.
      return false;
  }
}

const char* acceptedValues(PropertyId id) {
  switch (id) {
    case prop::BackgroundAttachment: return "one of: fixed, scroll";
    case prop::BackgroundColor: return "a colour";
    case prop::BorderCollapse: return "one of: collapse, separate";
    case prop::BorderSpacing: return "a length with a unit";
    case prop::BorderTopColor:
    case prop::BorderRightColor:
    case prop::BorderBottomColor:
    case prop::BorderLeftColor:
      return "a colour";
    case prop::BorderTopStyle:
    case prop::BorderRightStyle:
    case prop::BorderBottomStyle:
    case prop::BorderLeftStyle:
    case prop::OutlineStyle:
      return "a border style (none, hidden, dotted, dashed, solid, double, groove, ridge, inset, "
             "outset)";
    case prop::BorderTopWidth:
    case prop::BorderRightWidth:
    case prop::BorderBottomWidth:
    case prop::BorderLeftWidth:
    case prop::OutlineWidth:
      return "thin, medium, thick or a length with a unit";
    case prop::Bottom:
    case prop::Height:
    case prop::Left:
    case prop::Right:
    case prop::Top:
      return "auto or a length with a unit";
    case prop::CaptionSide: return "one of: top, bottom";
    case prop::Clear: return "one of: none, left, right, both";
    case prop::Color: return "a colour";
    case prop::Direction: return "one of: ltr, rtl";
    case prop::Display:
      return "none or a display keyword (inline, block, list-item, run-in, table, inline-table, "
             "table-row-group ... table-caption)";
    case prop::EmptyCells: return "one of: show, hide";
    case prop::Float: return "one of: none, left, right";
    case prop::FontFamily: return "any text";
    case prop::FontSize: return "a length with a unit or a whole number";
    case prop::FontStyle: return "one of: italic, oblique, normal";
    case prop::FontVariant: return "one of: normal, small-caps";
    case prop::FontWeight: return "normal, bold, bolder, lighter, light or 100 ... 900";
    case prop::LetterSpacing:
    case prop::LineHeight:
      return "normal or a length with a unit";
    case prop::ListStylePosition: return "one of: inside, outside";
    case prop::ListStyleType:
      return "none or a list type (disc, circle, square, decimal, ... upper-latin, armenian, "
             "georgian)";
    case prop::MarginTop:
    case prop::MarginRight:
    case prop::MarginBottom:
    case prop::MarginLeft:
    case prop::MaxHeight:
    case prop::MaxWidth:
    case prop::MinHeight:
    case prop::MinWidth:
    case prop::PaddingTop:
    case prop::PaddingRight:
    case prop::PaddingBottom:
    case prop::PaddingLeft:
    case prop::TextIndent:
    case prop::Width:
      return "a length with a unit";
    case prop::Orphans:
    case prop::Widows:
      return "a whole number";
    case prop::OutlineColor: return "a colour or invert";
    case prop::Overflow: return "one of: hidden, auto, visible, scroll";
    case prop::PageBreakAfter:
    case prop::PageBreakBefore:
      return "one of: left, right, auto, always, avoid";
    case prop::PageBreakInside: return "one of: auto, avoid";
    case prop::Position: return "one of: absolute, fixed, relative, static";
    case prop::Quotes: return "any text";
    case prop::TableLayout: return "one of: auto, fixed";
    case prop::TextAlign: return "one of: left, right, center, justify";
    case prop::TextDecoration: return "any text";
    case prop::TextDecorationColor: return "a colour";
    case prop::TextTransform: return "one of: none, capitalize, uppercase, lowercase";
    case prop::UnicodeBidi: return "one of: normal, bidi-override, embed";
    case prop::VerticalAlign:
      return "a vertical-align keyword (baseline, sub, super, top, text-top, middle, bottom, "
             "text-bottom)";
    case prop::Visibility: return "one of: hidden, visible, collapse";
    case prop::WhiteSpace: return "one of: normal, nowrap, pre";
    case prop::WordSpacing: return "normal or a length with a unit";
    case prop::ZIndex: return "auto or a whole number";
    default: return "no value (the filter keeps none for this property)";
  }
}

}  // namespace cssfilter

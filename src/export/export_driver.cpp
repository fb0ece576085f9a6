#include "export/export_driver.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "export/css_writer.h"
#include "export/export_context.h"
#include "export/record_declarations.h"
#include "export/selector_text.h"
#include "host/status.h"
#include "platform/win32.h"
#include "values/ansi_text.h"

namespace cssfilter {

namespace {

namespace rec = host::record;

constexpr std::u16string_view kNormalStyleName = u"[NORMAL]";
constexpr std::u16string_view kBodyName = u"body";

char16_t asciiUpper(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}
char16_t asciiLower(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The name of a record in place: its code units up to, not including, the
// first zero unit, and never beyond the name length at offset 246.
class StyleName {
 public:
  explicit StyleName(Bytes record) : record_(record) {
    const std::size_t limit = loadU16(record, rec::NameLength) / 2;
    requireInside(record, rec::kFixedSize, limit * 2);
    while (units_ < limit && unit(units_) != 0) ++units_;
  }
  std::size_t size() const { return units_; }
  char16_t unit(std::size_t i) const { return loadU16(record_, rec::kFixedSize + 2 * i); }

  // The name equals `text` once `fold` is applied to each of its units.
  bool equals(std::u16string_view text, char16_t (*fold)(char16_t)) const {
    if (units_ != text.size()) return false;
    for (std::size_t i = 0; i < units_; ++i) {
      if (fold(unit(i)) != text[i]) return false;
    }
    return true;
  }

 private:
  Bytes record_;
  std::size_t units_ = 0;
};

bool isNormalStyleName(Bytes record) { return StyleName(record).equals(kNormalStyleName, asciiUpper); }
bool isNamedBody(Bytes record) { return StyleName(record).equals(kBodyName, asciiLower); }

// The ANSI face at offset 28: up to its first zero byte, at most 32 bytes,
// always terminated.
std::array<char, rec::kFaceAnsiSize + 1> faceText(Bytes record) {
  std::array<char, rec::kFaceAnsiSize + 1> face{};
  for (std::size_t i = 0; i < rec::kFaceAnsiSize; ++i) {
    std::uint8_t byte = loadU8(record, rec::FaceAnsi + i);
    if (byte == 0) break;
    face[i] = static_cast<char>(byte);
  }
  return face;
}

void clearCharFlags(MutableBytes record, std::uint32_t bits) {
  storeU32(record, rec::CharFlags, loadU32(record, rec::CharFlags) & ~bits);
}

// Resets a 16-bit field of `record` that equals the base's; `flag` is the
// character flag bit cleared with it (0 for none).
void reduce16(MutableBytes record, Bytes base, std::size_t offset, std::uint16_t resetTo,
              std::uint32_t flag = 0) {
  if (loadU16(record, offset) != loadU16(base, offset)) return;
  storeU16(record, offset, resetTo);
  if (flag != 0) clearCharFlags(record, flag);
}
void reduce8(MutableBytes record, Bytes base, std::size_t offset, std::uint32_t flag = 0) {
  if (loadU8(record, offset) != loadU8(base, offset)) return;
  storeU8(record, offset, 0);
  if (flag != 0) clearCharFlags(record, flag);
}
void reduce32(MutableBytes record, Bytes base, std::size_t offset, std::uint32_t resetTo,
              std::uint32_t flag) {
  if (loadU32(record, offset) != loadU32(base, offset)) return;
  storeU32(record, offset, resetTo);
  clearCharFlags(record, flag);
}

// A record the second pass writes: where it is and what the first pass
// found out about it.
struct ExportedStyle {
  std::size_t record;
  SelectorTexts::Span selector;
  bool isBody;
};

}  // namespace

// ---- StyleRecords ----------------------------------------------------------

StyleRecords::StyleRecords(Bytes block, const std::vector<host::RecordSpan>& spans) : block_(block) {
  places_.reserve(spans.size());
  for (const host::RecordSpan& span : spans) {
    requireInside(block, span.offset, span.length);
    places_.push_back({span.offset, span.length});
  }
}

Bytes StyleRecords::record(std::size_t index) const {
  const Place& place = places_.at(index);
  if (place.copy == kNoCopy) return block_.subspan(place.host, place.length);
  return Bytes(kept_.data() + place.copy, place.length);
}

void StyleRecords::reserveCopies(std::size_t longest) {
  std::size_t total = 0;
  for (const Place& place : places_) {
    if (place.kept) total += place.length;
  }
  kept_.reserve(total);
  scratch_.reserve(longest);
}

MutableBytes StyleRecords::take(std::size_t index) {
  Place& place = places_.at(index);
  if (place.copy != kNoCopy) fail(ConversionFailed);  // taken once only
  Bytes source = block_.subspan(place.host, place.length);
  if (!place.kept) {
    // Within the reserved room: the copy never moves, nor throws.
    if (place.length > scratch_.capacity()) fail(ConversionFailed);
    scratch_.assign(source.begin(), source.end());
    return MutableBytes(scratch_.data(), place.length);
  }
  if (place.length > kept_.capacity() - kept_.size()) fail(ConversionFailed);
  place.copy = kept_.size();
  kept_.insert(kept_.end(), source.begin(), source.end());
  return MutableBytes(kept_.data() + place.copy, place.length);
}

// ---- Names -------------------------------------------------------------------

bool isBodyStyle(Bytes record) {
  if (loadU16(record, rec::NameLength) != 10) return false;
  for (std::size_t i = 0; i < kBodyName.size(); ++i) {
    if (asciiLower(loadU16(record, rec::kFixedSize + 2 * i)) != kBodyName[i]) return false;
  }
  return true;
}

SelectorTexts::Span SelectorTexts::add(Bytes record) {
  const StyleName name(record);
  // Every ANSI code page holds ASCII as itself: an ASCII name needs no
  // conversion.
  ansi_.resize(name.size());
  std::size_t ascii = 0;
  for (; ascii < name.size(); ++ascii) {
    const char16_t unit = name.unit(ascii);
    if (unit >= 0x80) break;
    ansi_[ascii] = static_cast<char>(unit);
  }
  if (ascii != name.size()) {
    units_.resize(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) units_[i] = static_cast<WCHAR>(name.unit(i));
    const int units = static_cast<int>(units_.size());
    const int bytes = wideToAnsi(CP_ACP, units_.data(), units, nullptr, 0);
    if (bytes <= 0) fail(ConversionFailed);
    ansi_.resize(static_cast<std::size_t>(bytes));
    if (wideToAnsi(CP_ACP, units_.data(), units, ansi_.data(), bytes) != bytes) fail(ConversionFailed);
  }
  const std::size_t offset = text_.size();
  appendSelectorText(text_, ansi_);
  return Span{offset, text_.size() - offset};
}

// ---- Reduction -------------------------------------------------------------------

MutableBytes reduceToBase(StyleRecords& records, std::size_t index) {
  MutableBytes record = records.take(index);
  const std::int16_t basedOn = loadI16(record, rec::BasedOn);
  if (basedOn <= 1 || static_cast<std::size_t>(basedOn) > records.count()) return record;
  // The base may be this very record: then every comparison reads the
  // values as reset so far, which is what an in-place reduction does.
  const std::size_t baseIndex = static_cast<std::size_t>(basedOn) - 1;
  Bytes base = baseIndex == index ? Bytes(record) : records.record(baseIndex);
  if (isNamedBody(base)) return record;

  // Fields whose reset value writes no declaration of either kind: the size,
  // the face, the weight and the background colour.
  reduce16(record, base, rec::FontSize, 0, host::charflag::Size);
  if (lstrcmpA(faceText(record).data(), faceText(base).data()) == 0) {
    fillBytes(record, rec::FaceAnsi, 0, rec::kFaceAnsiSize);
    fillBytes(record, rec::FaceWide, 0, rec::kFaceWideSize);
    clearCharFlags(record, host::charflag::Face);
  }
  reduce16(record, base, rec::FontWeight, 0, host::charflag::Weight);
  reduce32(record, base, rec::BackColor, host::kNoBackColorAlt, host::charflag::BackColor);

  // A paragraph style writes every other field whatever its flag bits, so a
  // reset value would be written as a value of its own ("color: #000000",
  // "text-align: left", "margin: 0pt", no list) that the style does not
  // have.  It keeps them; a character style loses them with their flag bits.
  if (loadU16(record, rec::Kind) != rec::kParagraphStyle) {
    reduce8(record, base, rec::Italic, host::charflag::Italic);
    // Both lines are one "text-decoration" value, which states the style's
    // own lines: they are left out together or not at all.
    if (loadU8(record, rec::Underline) == loadU8(base, rec::Underline) &&
        loadU8(record, rec::StrikeThrough) == loadU8(base, rec::StrikeThrough)) {
      storeU8(record, rec::Underline, 0);
      storeU8(record, rec::StrikeThrough, 0);
      clearCharFlags(record, host::charflag::Underline | host::charflag::StrikeThrough);
    }
    reduce32(record, base, rec::TextColor, 0, host::charflag::TextColor);
    reduce16(record, base, rec::ParaFlags, 0);
    reduce16(record, base, rec::LeftIndent, 0);
    reduce16(record, base, rec::RightIndent, 0);
    reduce16(record, base, rec::FirstIndent, 0);
    reduce16(record, base, rec::SpaceBefore, 0);
    reduce16(record, base, rec::SpaceAfter, 0);
    reduce16(record, base, rec::LineSpacing, 0);
    reduce16(record, base, rec::Border, 0);
    reduce16(record, base, rec::BorderWidth, 0);
    reduce16(record, base, rec::BorderDistance, 0);
    reduce16(record, base, rec::ListType, 1);
    reduce16(record, base, rec::List214, 0);
    reduce16(record, base, rec::List217, 0);
    reduce16(record, base, rec::List221, 0);
    reduce16(record, base, rec::List223, 0);
    reduce8(record, base, rec::Bullet);
    reduce16(record, base, rec::List226, 0);
  }
  // Normal spacing says nothing, whether or not the base had it too.
  if (loadU16(record, rec::LineSpacing) == 100) storeU16(record, rec::LineSpacing, 0);
  return record;
}

// ---- The walk -------------------------------------------------------------------

void exportStyles(ExportContext& context) {
  const Bytes block = context.hostBytes();
  const host::StyleTable table = host::locateStyleTable(block, context.header);
  // No styles (check word 48 or less, or no records): no rule, no text.
  if (table.recordCount == 0) return;

  StyleRecords records(block, host::walkRecords(block, table));

  // First pass: which records are exported, with their selectors, and which
  // are reduced against by a later exported record.
  std::vector<ExportedStyle> exported;
  exported.reserve(records.count());
  SelectorTexts selectors;
  bool normalStyleFound = false;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < records.count(); ++i) {
    Bytes record = records.record(i);
    const std::uint16_t nameLength = loadU16(record, rec::NameLength);
    // An empty name: too short to hold a code unit, or a zero first unit
    // (which would give a rule without a selector).
    if (nameLength < 3 || loadU16(record, rec::kFixedSize) == 0) continue;
    const std::uint16_t kind = loadU16(record, rec::Kind);
    if (kind != rec::kParagraphStyle && kind != rec::kCharacterStyle) continue;
    if (!normalStyleFound && nameLength >= 9 && isNormalStyleName(record)) {
      normalStyleFound = true;
      continue;
    }
    // Reducing changes neither the based-on number nor the name, so both
    // are read from the host's record.  A base that is not exported is
    // never reduced; marking it costs room for a copy that is never made.
    const std::int16_t basedOn = loadI16(record, rec::BasedOn);
    if (basedOn > 1 && static_cast<std::size_t>(basedOn) <= i) records.keep(static_cast<std::size_t>(basedOn) - 1);
    longest = std::max(longest, record.size());
    const SelectorTexts::Span selector = selectors.add(record);
    exported.push_back({i, selector, isBodyStyle(record)});
  }
  records.reserveCopies(longest);

  // Second pass: each record reduced at its own step, in table order, and
  // its text.
  RuleWriter writer(context);
  for (const ExportedStyle& style : exported) {
    Bytes record = reduceToBase(records, style.record);
    writer.begin(selectors.text(style.selector));
    recordDeclarations(record, style.isBody, writer);
    writer.end();
  }
}

}  // namespace cssfilter

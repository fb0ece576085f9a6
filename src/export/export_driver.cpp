#include "export/export_driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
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
  explicit StyleName(Bytes record) {
    const std::size_t limit = loadU16(record, rec::NameLength) / 2;
    requireInside(record, rec::kFixedSize, limit * 2);
    units_ = record.data() + rec::kFixedSize;
    while (size_ < limit && unit(size_) != 0) ++size_;
  }
  std::size_t size() const { return size_; }
  // Unit `i`, which lies inside the name length checked above (i < size()).
  char16_t unit(std::size_t i) const {
    return static_cast<char16_t>(units_[2 * i] | (units_[2 * i + 1] << 8));
  }

  // The name equals `text` once `fold` is applied to each of its units.
  bool equals(std::u16string_view text, char16_t (*fold)(char16_t)) const {
    if (size_ != text.size()) return false;
    for (std::size_t i = 0; i < size_; ++i) {
      if (fold(unit(i)) != text[i]) return false;
    }
    return true;
  }

 private:
  const std::uint8_t* units_ = nullptr;
  std::size_t size_ = 0;
};

bool isNormalStyleName(Bytes record) { return StyleName(record).equals(kNormalStyleName, asciiUpper); }
bool isNamedBody(Bytes record) { return StyleName(record).equals(kBodyName, asciiLower); }

// The fixed part of a record, which every record of a walked table has
// (host::recordAt refuses a shorter one): a field at a constant offset
// inside it is read and written without a check of its own.
using FixedPart = std::span<std::uint8_t, rec::kFixedSize>;
using ConstFixedPart = std::span<const std::uint8_t, rec::kFixedSize>;

template <std::size_t Offset, std::size_t Width>
constexpr void assertInsideFixedPart() {
  static_assert(Offset + Width <= rec::kFixedSize, "a field of the fixed part");
}

template <std::size_t Offset>
std::uint8_t fixedU8(ConstFixedPart part) {
  assertInsideFixedPart<Offset, 1>();
  return part[Offset];
}
template <std::size_t Offset>
std::uint16_t fixedU16(ConstFixedPart part) {
  assertInsideFixedPart<Offset, 2>();
  return static_cast<std::uint16_t>(part[Offset] | (part[Offset + 1] << 8));
}
template <std::size_t Offset>
std::uint32_t fixedU32(ConstFixedPart part) {
  assertInsideFixedPart<Offset, 4>();
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(part[Offset + i]) << (8 * i);
  return value;
}
template <std::size_t Offset>
void setFixedU8(FixedPart part, std::uint8_t value) {
  assertInsideFixedPart<Offset, 1>();
  part[Offset] = value;
}
template <std::size_t Offset>
void setFixedU16(FixedPart part, std::uint16_t value) {
  assertInsideFixedPart<Offset, 2>();
  part[Offset] = static_cast<std::uint8_t>(value);
  part[Offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
template <std::size_t Offset>
void setFixedU32(FixedPart part, std::uint32_t value) {
  assertInsideFixedPart<Offset, 4>();
  for (std::size_t i = 0; i < 4; ++i) part[Offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The ANSI face at offset 28: up to its first zero byte, at most 32 bytes,
// always terminated.
std::array<char, rec::kFaceAnsiSize + 1> faceText(ConstFixedPart record) {
  assertInsideFixedPart<rec::FaceAnsi, rec::kFaceAnsiSize>();
  std::array<char, rec::kFaceAnsiSize + 1> face{};
  for (std::size_t i = 0; i < rec::kFaceAnsiSize; ++i) {
    const std::uint8_t byte = record[rec::FaceAnsi + i];
    if (byte == 0) break;
    face[i] = static_cast<char>(byte);
  }
  return face;
}

// The two faces compare equal with lstrcmpA.  Faces of the same bytes
// always do, and are found so without copying them.
bool sameFace(ConstFixedPart record, ConstFixedPart base) {
  for (std::size_t i = 0; i < rec::kFaceAnsiSize; ++i) {
    const std::uint8_t byte = record[rec::FaceAnsi + i];
    if (byte != base[rec::FaceAnsi + i]) return lstrcmpA(faceText(record).data(), faceText(base).data()) == 0;
    if (byte == 0) break;
  }
  return true;
}

void clearCharFlags(FixedPart record, std::uint32_t bits) {
  setFixedU32<rec::CharFlags>(record, fixedU32<rec::CharFlags>(record) & ~bits);
}

// Resets a 16-bit field of `record` that equals the base's; `flag` is the
// character flag bit cleared with it (0 for none).  The two may be the same
// record.
template <std::size_t Offset>
void reduce16(FixedPart record, ConstFixedPart base, std::uint16_t resetTo, std::uint32_t flag = 0) {
  if (fixedU16<Offset>(record) != fixedU16<Offset>(base)) return;
  setFixedU16<Offset>(record, resetTo);
  if (flag != 0) clearCharFlags(record, flag);
}
template <std::size_t Offset>
void reduce8(FixedPart record, ConstFixedPart base, std::uint32_t flag = 0) {
  if (fixedU8<Offset>(record) != fixedU8<Offset>(base)) return;
  setFixedU8<Offset>(record, 0);
  if (flag != 0) clearCharFlags(record, flag);
}
template <std::size_t Offset>
void reduce32(FixedPart record, ConstFixedPart base, std::uint32_t resetTo, std::uint32_t flag) {
  if (fixedU32<Offset>(record) != fixedU32<Offset>(base)) return;
  setFixedU32<Offset>(record, resetTo);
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
  const MutableBytes whole = records.take(index);
  const std::int16_t basedOn = loadI16(whole, rec::BasedOn);
  if (basedOn <= 1 || static_cast<std::size_t>(basedOn) > records.count()) return whole;
  // The base may be this very record: then every comparison reads the
  // values as reset so far, which is what an in-place reduction does.
  const std::size_t baseIndex = static_cast<std::size_t>(basedOn) - 1;
  const Bytes baseWhole = baseIndex == index ? Bytes(whole) : records.record(baseIndex);
  if (isNamedBody(baseWhole)) return whole;

  // Both hold their fixed part (checked once more here, for the fields below).
  requireInside(Bytes(whole), 0, rec::kFixedSize);
  requireInside(baseWhole, 0, rec::kFixedSize);
  const FixedPart record = whole.first<rec::kFixedSize>();
  const ConstFixedPart base = baseWhole.first<rec::kFixedSize>();

  // Fields whose reset value writes no declaration of either kind: the size,
  // the face, the weight and the background colour.
  reduce16<rec::FontSize>(record, base, 0, host::charflag::Size);
  if (sameFace(record, base)) {
    assertInsideFixedPart<rec::FaceAnsi, rec::kFaceAnsiSize>();
    assertInsideFixedPart<rec::FaceWide, rec::kFaceWideSize>();
    std::memset(record.data() + rec::FaceAnsi, 0, rec::kFaceAnsiSize);
    std::memset(record.data() + rec::FaceWide, 0, rec::kFaceWideSize);
    clearCharFlags(record, host::charflag::Face);
  }
  reduce16<rec::FontWeight>(record, base, 0, host::charflag::Weight);
  reduce32<rec::BackColor>(record, base, host::kNoBackColorAlt, host::charflag::BackColor);

  // A paragraph style writes every other field whatever its flag bits, so a
  // reset value would be written as a value of its own ("color: #000000",
  // "text-align: left", "margin: 0pt", no list) that the style does not
  // have.  It keeps them; a character style loses them with their flag bits.
  if (fixedU16<rec::Kind>(record) != rec::kParagraphStyle) {
    reduce8<rec::Italic>(record, base, host::charflag::Italic);
    // Both lines are one "text-decoration" value, which states the style's
    // own lines: they are left out together or not at all.
    if (fixedU8<rec::Underline>(record) == fixedU8<rec::Underline>(base) &&
        fixedU8<rec::StrikeThrough>(record) == fixedU8<rec::StrikeThrough>(base)) {
      setFixedU8<rec::Underline>(record, 0);
      setFixedU8<rec::StrikeThrough>(record, 0);
      clearCharFlags(record, host::charflag::Underline | host::charflag::StrikeThrough);
    }
    reduce32<rec::TextColor>(record, base, 0, host::charflag::TextColor);
    reduce16<rec::ParaFlags>(record, base, 0);
    reduce16<rec::LeftIndent>(record, base, 0);
    reduce16<rec::RightIndent>(record, base, 0);
    reduce16<rec::FirstIndent>(record, base, 0);
    reduce16<rec::SpaceBefore>(record, base, 0);
    reduce16<rec::SpaceAfter>(record, base, 0);
    reduce16<rec::LineSpacing>(record, base, 0);
    reduce16<rec::Border>(record, base, 0);
    reduce16<rec::BorderWidth>(record, base, 0);
    reduce16<rec::BorderDistance>(record, base, 0);
    reduce16<rec::ListType>(record, base, 1);
    reduce16<rec::List214>(record, base, 0);
    reduce16<rec::List217>(record, base, 0);
    reduce16<rec::List221>(record, base, 0);
    reduce16<rec::List223>(record, base, 0);
    reduce8<rec::Bullet>(record, base);
    reduce16<rec::List226>(record, base, 0);
  }
  // Normal spacing says nothing, whether or not the base had it too.
  if (fixedU16<rec::LineSpacing>(record) == 100) setFixedU16<rec::LineSpacing>(record, 0);
  return whole;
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

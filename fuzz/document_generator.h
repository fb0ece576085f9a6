// Structure-aware host document blocks for the export fuzzers: the fuzz
// bytes choose the block's form (named sections or fixed-form entries), its
// version, the StyleSection's lengths and the records (names, kinds, based-on
// numbers and every field the export reads), through the test-side
// DocumentBuilder.  Damage (header fields, lengths and counts overwritten
// with fuzz values) is rare, so that most blocks reach the declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "support/document_builder.h"

namespace cssfilter::fuzzing {

// A style name: one of the names the export treats apart, or units from an
// alphabet of letters, separators, selector punctuation, the characters
// the export writes as escapes and a few beyond ASCII.
inline std::u16string styleName(FuzzInput& in) {
  static const char16_t* const kNames[] = {u"[Normal]", u"body", u"Body", u"Heading 1", u"p", u"h1",
                                           u"Table Cell", u"\u00FF\u00FE", u"Quote", u"a b"};
  static const char16_t kAlphabet[] = u"abcxyzAZ019_- .,:;*>+~[]()=\"'!%#{}/@\\\u00E9\u00FF\u00FE\u20AC\u0416";
  constexpr std::size_t kNamesCount = sizeof kNames / sizeof kNames[0];
  const std::size_t pick = in.below(kNamesCount + 6);
  if (pick < kNamesCount) return kNames[pick];
  std::u16string name;
  const std::size_t length = in.below(13);
  for (std::size_t i = 0; i < length; ++i) name.push_back(kAlphabet[in.below(sizeof kAlphabet / 2 - 1)]);
  return name;
}

inline std::string faceName(FuzzInput& in) {
  static const char* const kFaces[] = {"Arial", "Times New Roman", "Courier New", "serif", "Wingdings",
                                       "A'b\\c", "x{y}", "Caf\xE9", "Symbol;", "0"};
  const std::size_t pick = in.below(12);
  if (pick < 10) return kFaces[pick];
  return in.bytes(33);
}

// One record; `count` is the number of records of the table (for based-on
// numbers), `damage` allows malformed lengths and names.
inline testing::RecordBuilder generateRecord(FuzzInput& in, std::size_t count, bool damage) {
  static const std::uint16_t kKinds[] = {1, 1, 1, 2, 2, 0, 3, 1};
  testing::RecordBuilder record(styleName(in), kKinds[in.below(8)]);
  record.basedOn(static_cast<std::uint16_t>(in.below(count + 2)));
  // Which fields are set, then their values.
  const std::uint32_t present = in.u32();
  struct Field {
    std::size_t offset;
    unsigned width;
  };
  static const Field kFields[] = {
      {10, 2},  {18, 2},  {20, 1},  {21, 1},  {22, 1},  {142, 4}, {146, 4}, {150, 2}, {152, 2}, {154, 2},
      {156, 2}, {158, 2}, {160, 2}, {162, 2}, {164, 2}, {166, 2}, {168, 2}, {212, 2}, {214, 2}, {216, 1},
      {217, 2}, {219, 2}, {221, 2}, {223, 2}, {225, 1}, {226, 2}, {248, 4}, {252, 4},
  };
  for (std::size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) {
    if ((present & (1u << i)) == 0) continue;
    const Field& f = kFields[i];
    if (f.width == 1) record.u8(f.offset, in.u8());
    else if (f.width == 2) record.u16(f.offset, in.u16());
    else record.u32(f.offset, in.u32());
  }
  if (present & (1u << 28)) record.face(faceName(in));
  if (present & (1u << 29)) {
    // Sub-records after the name, which the export skips by the length.
    const std::string tail = in.bytes(60);
    record.tail(testing::ByteVector(tail.begin(), tail.end()));
  }
  if (damage && in.oneIn(4)) {
    switch (in.below(3)) {
      case 0: record.lengthOverride(in.u32()); break;
      case 1: record.nameLength(in.u16()); break;
      default: {
        const std::string raw = in.bytes(16);
        record.rawName(testing::ByteVector(raw.begin(), raw.end()), in.u16());
      }
    }
  }
  return record;
}

// A whole HostDocumentBlock of up to `maxRecords` records; `allowDamage`
// lets one input in sixteen overwrite header and section fields.
inline testing::ByteVector generateDocument(FuzzInput& in, bool allowDamage, std::size_t maxRecords = 8) {
  const std::uint8_t shape = in.u8();
  const bool damage = allowDamage && (shape & 0x0F) == 0;
  testing::DocumentBuilder document;
  switch (in.below(8)) {
    case 0: document.version(900); break;
    case 1: document.version(1500); break;
    case 2: document.version(static_cast<std::uint16_t>(in.u16())); break;
    default: document.version(static_cast<std::uint16_t>(900 + in.u16() % 601));
  }
  if (shape & 0x10) {
    document.fixedEntries(1 + in.below(3), in.u8());
  } else {
    document.namedSections(1 + in.below(3));
  }
  document.sectionLengths(static_cast<std::uint16_t>(34 + in.below(4)), static_cast<std::uint16_t>(in.below(4)),
                          static_cast<std::uint16_t>(in.below(4)));
  if (damage) {
    switch (in.below(7)) {
      case 0: document.namedSectionCountField(in.u16()); break;
      case 1: document.firstSectionOffsetField(in.u32()); break;
      case 2: document.sectionTag(in.below(3), in.u32()); break;
      case 3: document.sectionCheck(in.u32()); break;
      case 4: document.sectionLengths(in.u16(), in.u16(), in.u16()); break;
      case 5: document.recordCountField(in.u16()); break;
      default: document.fixedEntries(in.below(4), in.u32() % 4096);
    }
  }
  const std::size_t count = in.below(maxRecords + 1);
  for (std::size_t i = 0; i < count; ++i) document.add(generateRecord(in, count, damage));
  return document.bytes();
}

}  // namespace cssfilter::fuzzing

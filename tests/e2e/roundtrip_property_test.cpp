// Random host styles through the filter and back: documents of paragraph and
// character styles with every field the export writes, based on one another,
// are exported, imported, handed back as the host stores them and exported
// and imported again.  After the first trip a style must come back with
// every field it stated, except those that the export's based-on reduction
// leaves to the base's rule; after the second nothing may change any more.
// The share of styles unchanged, per field and per kind, is printed.
//
// The seed is fixed, so that the figures are the same on every run and in
// both builds; CSSFILTER_ROUNDTRIP_SEED runs another one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/document_builder.h"
#include "support/style_block_reader.h"
#include "support/style_roundtrip.h"

namespace cssfilter::testing {
namespace {

constexpr std::size_t kStyles = 10000;
constexpr std::size_t kStylesPerDocument = 25;
constexpr std::uint64_t kSeed = 20;

// splitmix64: the same numbers from every standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // A whole number in [low, high].
  std::int64_t in(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool chance(int percent) { return in(1, 100) <= percent; }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[in(0, N - 1)];
  }

 private:
  std::uint64_t state_;
};

// Style names as hosts hold them: words, numbers and spaces, with now and
// then a character that CSS gives a meaning of its own, a control character
// or a letter of the code page beyond ASCII.
std::u16string randomName(Random& random) {
  static const char16_t kWords[][12] = {u"Heading", u"List", u"Bullet", u"Body", u"Text", u"Quote", u"Title",
                                        u"Caption", u"Note", u"Table", u"Emphasis", u"Strong", u"TOC", u"Char"};
  static const char16_t kOthers[] = u"#{}/@\\,;.:-_()[]'\"&!?*+=<>%$^~|`0123456789\t\u00e9\u00fc\u00df\u20ac";
  std::u16string name;
  const int parts = static_cast<int>(random.in(1, 3));
  for (int i = 0; i < parts; ++i) {
    if (i > 0) name += random.chance(80) ? u" " : u"";
    if (random.chance(88)) {
      name += random.pick(kWords);
    } else {
      const int length = static_cast<int>(random.in(1, 4));
      for (int c = 0; c < length; ++c) name.push_back(kOthers[random.in(0, std::size(kOthers) - 2)]);
    }
  }
  if (random.chance(30)) {
    name += u' ';
    name += static_cast<char16_t>(u'1' + random.in(0, 8));
  }
  return name;
}

std::string randomFace(Random& random) {
  static const char* const kFaces[] = {"Calibri",     "Cambria",  "Times New Roman", "Arial",       "Courier New",
                                       "Segoe UI",    "Georgia",  "Garamond",        "Book Antiqua", "Consolas",
                                       "Arial Narrow", "Symbol",  "Palatino Linotype", "Trebuchet MS"};
  if (random.chance(80)) return random.pick(kFaces);
  // Any text of the code page a face field can hold, structure included.
  static const char kBytes[] = "abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789-._'\";{}/*\\,@#!()\xe9\xfc";
  std::string face;
  const int length = static_cast<int>(random.in(1, 32));
  for (int i = 0; i < length; ++i) face.push_back(kBytes[random.in(0, sizeof kBytes - 2)]);
  return face;
}

std::uint32_t randomColor(Random& random) { return static_cast<std::uint32_t>(random.in(0, 0xFFFFFF)); }

// A size of the host's range: mostly whole and half points of common text.
std::int16_t randomSize(Random& random) {
  if (random.chance(70)) return static_cast<std::int16_t>(-10 * random.in(12, 144));
  return static_cast<std::int16_t>(-random.in(1, 32768));
}

// The list fields as the host keeps them for each numbering type.
void setList(RecordBuilder& style, Random& random) {
  const std::uint16_t type = random.chance(60) ? 1 : static_cast<std::uint16_t>(random.in(2, 7));
  style.u16(212, type).u16(214, 1);
  if (type == 1) return;
  style.u8(216, 32);
  if (type == 2) {
    static const std::uint8_t kBullets[] = {0xB7, 0x6F, 0x7F};
    style.u8(225, random.pick(kBullets)).u16(223, 0).i16(226, -1);
  } else {
    style.u16(219, 1).u16(223, 32);
  }
}

void setCharacterFields(RecordBuilder& style, Random& random, bool everything) {
  std::uint32_t flags = 0;
  auto states = [&](std::uint32_t bit) {
    if (!everything && !random.chance(45)) return false;
    flags |= bit;
    return true;
  };
  if (states(0x1)) style.face(randomFace(random));
  if (states(0x2)) style.i16(10, randomSize(random));
  if (states(0x4)) style.i16(18, static_cast<std::int16_t>(100 * random.in(1, 9)));
  if (states(0x8)) style.u8(20, static_cast<std::uint8_t>(random.in(0, 1)));
  if (states(0x10)) style.u8(21, static_cast<std::uint8_t>(random.in(0, 1)));
  if (states(0x20)) style.u8(22, static_cast<std::uint8_t>(random.in(0, 1)));
  if (states(0x80)) style.u32(142, random.chance(85) ? randomColor(random) : 0x40000000);
  if (states(0x100)) {
    static const std::uint32_t kNone[] = {0x50000000, 0x80000000};
    style.u32(146, random.chance(60) ? randomColor(random) : random.pick(kNone));
  }
  style.charFlags(flags);
}

void setParagraphFields(RecordBuilder& style, Random& random) {
  static const std::uint16_t kWidows[] = {0, 0x20, 0x40, 0x80};
  std::uint16_t word = static_cast<std::uint16_t>(random.in(0, 3) << 14) | random.pick(kWidows);
  if (random.chance(25)) word |= 0x01;
  if (random.chance(25)) word |= 0x08;
  if (random.chance(25)) word |= 0x10;
  style.u16(150, word);
  auto length = [&](std::int64_t low, std::int64_t high) {
    return static_cast<std::int16_t>(random.chance(30) ? 0 : random.in(low, high));
  };
  style.i16(152, length(0, random.chance(80) ? 14400 : 32767));
  style.i16(154, length(0, random.chance(80) ? 14400 : 32767));
  style.i16(156, length(-7200, 7200));
  style.i16(158, length(0, random.chance(80) ? 1440 : 32767));
  style.i16(160, length(0, random.chance(80) ? 1440 : 32767));
  if (random.chance(70)) {
    style.u16(162, random.chance(50) ? static_cast<std::uint16_t>(random.in(50, 400))
                                     : static_cast<std::uint16_t>(0x8000 | random.in(0, 0x7FFF)));
  }
  if (random.chance(40)) {
    const std::uint16_t sides = static_cast<std::uint16_t>(random.in(1, 15));
    style.u16(164, sides | (random.chance(70) ? 0x20 : 0x40));
    style.u16(166, static_cast<std::uint16_t>(random.in(1, 240)));
    style.u16(168, static_cast<std::uint16_t>(random.in(0, 620)));
  }
  setList(style, random);
  // Every paragraph field carries its value.
  style.u32(252, 0x1FF | (1u << 11) | (1u << 12) | (0x1Fu << 15) | (1u << 20));
}

struct Tally {
  std::size_t compared = 0, unchanged = 0, leftOut = 0;
};

std::string percent(std::size_t part, std::size_t whole) {
  char text[32];
  if (whole == 0) return "-";
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string describe(const std::u16string& name) {
  std::string out;
  for (char16_t unit : name) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      char escaped[12];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
      out += escaped;
    }
  }
  return out;
}

TEST(RoundTripProperty, RandomStylesComeBackAndStayStable) {
  std::uint64_t seed = kSeed;
  if (const char* given = std::getenv("CSSFILTER_ROUNDTRIP_SEED"); given && *given) seed = std::strtoull(given, nullptr, 10);
  Random random(seed);
  const std::vector<StyleField>& fields = styleFields();

  // [kind - 1][field]: kind, name, the fields, then the decoration as one
  // value (what counts for the style; its two lines are shown on their own
  // too).
  const std::size_t kKind = 0, kName = 1, kDecoration = fields.size() + 2;
  std::size_t firstLine = 0;
  while (!fields[firstLine].decorationLine) ++firstLine;
  std::vector<Tally> tallies[2];
  for (auto& kind : tallies) kind.assign(fields.size() + 3, Tally{});
  std::size_t styles[2] = {}, unchanged[2] = {}, stable = 0, stableCompared = 0;
  std::vector<std::string> examples;  // the first few changes, for the message

  std::size_t made = 0;
  while (made < kStyles) {
    std::vector<RecordBuilder> builders;
    std::vector<std::u16string> names;
    std::set<std::u16string> taken = {u"[Normal]"};
    builders.push_back(RecordBuilder(u"[Normal]", 1).face("Calibri").i16(10, -220));
    const std::size_t count = std::min(kStylesPerDocument, kStyles - made);
    while (names.size() < count) {
      const std::u16string name = randomName(random);
      // Distinct after the trip, and neither of the two names the export
      // treats as the host's own ("[Normal]", "body").
      std::u16string folded = nameAfterTrip(name);
      for (char16_t& unit : folded) unit = (unit >= u'A' && unit <= u'Z') ? unit - u'A' + u'a' : unit;
      if (folded == u"body" || folded == u"[normal]" || !taken.insert(folded).second) continue;
      const bool character = random.chance(50);
      RecordBuilder style(name, character ? 2 : 1);
      if (random.chance(50)) style.basedOn(static_cast<std::uint16_t>(random.in(1, static_cast<std::int64_t>(count) + 1)));
      setCharacterFields(style, random, !character);
      if (!character) setParagraphFields(style, random);
      names.push_back(name);
      builders.push_back(style);
    }
    made += count;
    std::vector<ByteVector> records;
    for (const RecordBuilder& style : builders) records.push_back(style.bytes());

    DocumentBuilder host;
    for (const RecordBuilder& style : builders) host.add(style);

    const Trip first = exportAndImport(host.bytes());
    ASSERT_EQ(0, first.status) << "first trip";
    keepExportedText("random-styles.css", first.text);
    for (const std::string& problem : first.records.problems) ADD_FAILURE() << problem;
    const Trip second = exportAndImport(hostDocumentFrom(first.records));
    ASSERT_EQ(0, second.status) << "second trip";
    const std::vector<std::vector<bool>> leftOut = fieldsLeftOut(records);

    for (std::size_t i = 0; i < names.size(); ++i) {
      const StyleRecordView original = parseStyleRecord(records[i + 1]);
      const std::uint16_t kind = original.kind();
      std::vector<Tally>& tally = tallies[kind - 1];
      ++styles[kind - 1];
      const std::u16string expectedName = nameAfterTrip(names[i]);
      const StyleRecordView* back = findRecord(first.records, expectedName);
      bool same = back != nullptr;
      ++tally[kName].compared;
      tally[kName].unchanged += back != nullptr;
      ++tally[kKind].compared;
      if (back != nullptr && back->kind() == kind) {
        ++tally[kKind].unchanged;
      } else {
        same = false;
      }
      std::string changes;
      for (std::size_t f = 0; f < fields.size(); ++f) {
        const StyleField& field = fields[f];
        if (kind == 2 && !field.character) continue;
        if (leftOut[i + 1][f]) {
          ++tally[f + 2].leftOut;
          continue;
        }
        ++tally[f + 2].compared;
        const std::string before = fieldValue(original, field, kind);
        const std::string after = back != nullptr ? fieldValue(*back, field, kind) : "no record";
        if (before == after) {
          ++tally[f + 2].unchanged;
        } else if (!field.decorationLine) {
          same = false;
          changes += std::string(" ") + field.name + " " + before + " -> " + after;
        }
        if (f == firstLine) {
          // The decoration as a whole, once for the two lines.
          ++tally[kDecoration].compared;
          const std::string was = decorationValue(original, kind);
          const std::string is = back != nullptr ? decorationValue(*back, kind) : "no record";
          if (was == is) {
            ++tally[kDecoration].unchanged;
          } else {
            same = false;
            changes += " decoration " + was + " -> " + is;
          }
        }
      }
      if (leftOut[i + 1][firstLine]) ++tally[kDecoration].leftOut;
      if (same) {
        ++unchanged[kind - 1];
      } else if (examples.size() < 12) {
        examples.push_back(describe(names[i]) + (kind == 2 ? " (character)" : " (paragraph)") +
                           (back == nullptr ? " did not come back" : "") + changes);
      }

      // The second trip: nothing the first brought back may change.
      if (back == nullptr) continue;
      ++stableCompared;
      const StyleRecordView* again = findRecord(second.records, expectedName);
      bool steady = again != nullptr && again->kind() == back->kind();
      for (const StyleField& field : fields) {
        if (!steady) break;
        steady = fieldValue(*back, field, back->kind()) == fieldValue(*again, field, back->kind());
      }
      if (steady) {
        ++stable;
      } else if (examples.size() < 24) {
        examples.push_back(describe(names[i]) + " changed on the second trip");
      }
    }
  }

  const std::size_t total = styles[0] + styles[1];
  const std::size_t same = unchanged[0] + unchanged[1];
  std::printf("round trip of %zu random styles (seed %llu): %zu unchanged after one trip (%s; paragraph styles %s, "
              "character styles %s), %zu of %zu stable after two (%s)\n",
              total, static_cast<unsigned long long>(seed), same, percent(same, total).c_str(),
              percent(unchanged[0], styles[0]).c_str(), percent(unchanged[1], styles[1]).c_str(), stable,
              stableCompared, percent(stable, stableCompared).c_str());
  std::printf("%-16s %-28s %s\n", "field", "paragraph styles", "character styles");
  std::vector<std::size_t> order;
  for (std::size_t f = 0; f < fields.size() + 2; ++f) {
    order.push_back(f);
    if (f == firstLine + 3) order.push_back(kDecoration);
  }
  for (const std::size_t f : order) {
    const char* name = f == kKind       ? "kind"
                       : f == kName       ? "name"
                       : f == kDecoration ? "decoration"
                                          : fields[f - 2].name.c_str();
    std::string columns[2];
    for (int kind = 0; kind < 2; ++kind) {
      const Tally& t = tallies[kind][f];
      if (t.compared == 0 && t.leftOut == 0) continue;
      columns[kind] = percent(t.unchanged, t.compared) + " of " + std::to_string(t.compared);
      if (t.leftOut != 0) columns[kind] += " (" + std::to_string(t.leftOut) + " left out)";
    }
    std::printf("%-16s %-28s %s\n", name, columns[0].c_str(), columns[1].c_str());
  }
  std::string shown;
  for (const std::string& example : examples) shown += "\n  " + example;
  if (!examples.empty()) std::printf("styles that changed, the first few:%s\n", shown.c_str());

  EXPECT_GE(100 * same, 95 * total) << "styles that changed, the first few:" << shown;
  EXPECT_EQ(stableCompared, stable) << shown;
}

}  // namespace
}  // namespace cssfilter::testing

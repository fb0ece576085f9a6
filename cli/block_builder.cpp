#include "block_builder.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "block_format.h"
#include "le_bytes.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

namespace R = host::record;
namespace A = host::charflag;
namespace P = host::paraflag;

const std::set<std::string> &knownKeys() {
  static const std::set<std::string> keys = {
      "name", "kind", "basedOn", "fontSize", "bold", "fontWeight", "italic", "underline",
      "strikeThrough", "face", "color", "background", "align", "keepTogether", "keepWithNext",
      "pageBreakBefore", "widowControl", "leftIndent", "rightIndent", "firstIndent", "spaceBefore",
      "spaceAfter", "lineSpacing", "border", "list", "subRecords"};
  return keys;
}

// Reads the fields of one style, naming the style in every complaint.
class StyleReader {
 public:
  StyleReader(const Json &style, std::size_t index) : style_(style) {
    label_ = "style " + std::to_string(index + 1);
    if (style.is_object() && style.contains("name") && style["name"].is_string())
      label_ += " (\"" + style["name"].get<std::string>() + "\")";
  }

  [[noreturn]] void fail(const std::string &key, const std::string &why) const {
    throw StyleListError(label_ + ": \"" + key + "\" " + why);
  }
  [[noreturn]] void fail(const std::string &why) const { throw StyleListError(label_ + ": " + why); }

  bool has(const char *key) const { return style_.contains(key); }
  const Json &at(const char *key) const { return style_[key]; }

  bool boolean(const char *key) const {
    if (!at(key).is_boolean()) fail(key, "must be true or false");
    return at(key).get<bool>();
  }
  // Points given as a number, in twips, inside [lo, hi].
  long twips(const Json &v, const std::string &key, long lo, long hi) const {
    if (!v.is_number()) fail(key, "must be a number of points");
    double t = std::round(v.get<double>() * 20.0);
    if (!(t >= lo && t <= hi))
      fail(key, "is out of range (" + std::to_string(lo / 20.0) + " to " + std::to_string(hi / 20.0) +
                    " points)");
    return static_cast<long>(t);
  }
  long integer(const Json &v, const std::string &key, long lo, long hi) const {
    if (!v.is_number_integer()) fail(key, "must be a whole number");
    long n = v.is_number_unsigned() ? static_cast<long>(std::min<std::uint64_t>(v.get<std::uint64_t>(), std::numeric_limits<long>::max()))
                                    : v.get<long>();
    if (n < lo || n > hi) fail(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return n;
  }
  std::uint32_t color(const char *key, std::uint32_t none) const {
    const Json &v = at(key);
    if (v.is_null()) return none;
    if (v.is_number_integer()) return static_cast<std::uint32_t>(integer(v, key, 0, 0xFFFFFFFFL));
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
        return static_cast<std::uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
      }
    }
    fail(key, "must be \"#rrggbb\", null or a colour number");
  }
  const std::string &label() const { return label_; }

 private:
  const Json &style_;
  std::string label_;
};

std::uint16_t wordIndex(const StyleReader &in, const Json &v, const std::string &key,
                        std::initializer_list<std::pair<const char *, long>> words, long lo, long hi) {
  if (v.is_string()) {
    for (auto [w, code] : words)
      if (v.get<std::string>() == w) return static_cast<std::uint16_t>(code);
    std::string list;
    for (auto [w, code] : words) appendJoined(list, "|", std::string(w));
    in.fail(key, "must be one of " + list);
  }
  return static_cast<std::uint16_t>(in.integer(v, key, lo, hi));
}

void setFace(std::vector<std::uint8_t> &rec, const std::string &utf8) {
  std::string ansi = utf8ToAnsi(utf8);
  for (std::size_t i = 0; i < ansi.size() && i < R::kFaceAnsiSize; ++i)
    putU8(rec, R::FaceAnsi + i, static_cast<std::uint8_t>(ansi[i]));
  std::u16string wide = utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < wide.size() && i < R::kFaceWideSize / 2; ++i)
    putU16(rec, R::FaceWide + 2 * i, wide[i]);
}

void appendName(std::vector<std::uint8_t> &rec, std::u16string_view name) {
  for (char16_t u : name) appendU16(rec, u);
  appendU16(rec, 0);
}

}  // namespace

StyleList styleListFromJson(const Json &document) {
  StyleList list;
  const Json *styles = &document;
  if (document.is_object()) {
    if (!document.contains("styles"))
      throw StyleListError("the top-level object has no \"styles\" list");
    styles = &document["styles"];
    if (document.contains("version")) {
      const Json &v = document["version"];
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 65535)
        throw StyleListError("\"version\" must be a whole number from 0 to 65535");
      list.version = static_cast<std::uint16_t>(v.get<long long>());
    }
  }
  if (!styles->is_array()) throw StyleListError("the styles must be a JSON array");
  for (const Json &s : *styles) list.styles.push_back(s);
  return list;
}

std::vector<std::uint8_t> recordFromStyle(const Json &style, std::size_t index, const std::vector<Json> &all) {
  StyleReader in(style, index);
  if (!style.is_object()) in.fail("must be a JSON object");
  for (const auto &item : style.items())
    if (!knownKeys().count(item.key())) in.fail(item.key(), "is not a style field");
  if (!in.has("name") || !in.at("name").is_string()) in.fail("name", "must be given as a string");

  std::vector<std::uint8_t> rec(R::kFixedSize, 0);
  std::uint32_t Af = 0, B = 0;
  std::uint16_t kind = 1;
  if (in.has("kind"))
    kind = wordIndex(in, in.at("kind"), "kind", {{"none", 0}, {"paragraph", 1}, {"character", 2}}, 0, 65535);
  putU16(rec, R::Kind, kind);

  if (in.has("basedOn")) {
    const Json &v = in.at("basedOn");
    long number = -1;
    if (v.is_string()) {
      for (std::size_t i = 0; i < all.size() && number < 0; ++i)
        if (all[i].is_object() && all[i].contains("name") && all[i]["name"] == v) number = static_cast<long>(i + 1);
      if (number < 0) in.fail("basedOn", "names no style of the list");
      if (number > 65535) in.fail("basedOn", "names a style past record number 65535");
    } else {
      number = in.integer(v, "basedOn", 0, 65535);
    }
    putU16(rec, R::BasedOn, static_cast<std::uint16_t>(number));
  }

  putU32(rec, R::TextColor, host::kNoTextColor);
  putU32(rec, R::BackColor, host::kNoBackColor);
  putU16(rec, R::ListType, 1);  // no list: a host's records say so explicitly

  if (in.has("fontSize")) {
    putI16(rec, R::FontSize, static_cast<std::int16_t>(-in.twips(in.at("fontSize"), "fontSize", -32767, 32768)));
    Af |= A::Size;
  }
  if (in.has("bold") && in.has("fontWeight")) in.fail("give either \"bold\" or \"fontWeight\", not both");
  if (in.has("bold")) {
    putI16(rec, R::FontWeight, in.boolean("bold") ? 700 : 400);
    Af |= A::Weight;
  }
  if (in.has("fontWeight")) {
    putI16(rec, R::FontWeight, static_cast<std::int16_t>(in.integer(in.at("fontWeight"), "fontWeight", -32768, 32767)));
    Af |= A::Weight;
  }
  if (in.has("italic")) {
    putU8(rec, R::Italic, in.boolean("italic"));
    Af |= A::Italic;
  }
  if (in.has("underline")) {
    putU8(rec, R::Underline, in.boolean("underline"));
    Af |= A::Underline;
  }
  if (in.has("strikeThrough")) {
    putU8(rec, R::StrikeThrough, in.boolean("strikeThrough"));
    Af |= A::StrikeThrough;
  }
  if (in.has("face")) {
    if (!in.at("face").is_string()) in.fail("face", "must be a string");
    setFace(rec, in.at("face").get<std::string>());
    Af |= A::Face;
  }
  if (in.has("color")) {
    putU32(rec, R::TextColor, in.color("color", host::kNoTextColor));
    Af |= A::TextColor;
  }
  if (in.has("background")) {
    putU32(rec, R::BackColor, in.color("background", host::kNoBackColor));
    Af |= A::BackColor;
  }

  namespace W = host::flagsword;
  std::uint16_t word = 0;
  if (in.has("align")) {
    std::uint16_t a = wordIndex(in, in.at("align"), "align",
                                {{"left", 0}, {"right", 1}, {"center", 2}, {"justify", 3}}, 0, 3);
    word |= static_cast<std::uint16_t>(a << W::AlignmentShift);
    B |= P::Alignment;
  }
  bool flow = false;
  auto flowBit = [&](const char *key, std::uint16_t mask) {
    if (!in.has(key)) return;
    flow = true;
    if (in.boolean(key)) word |= mask;
  };
  flowBit("keepTogether", W::KeepTogether);
  flowBit("keepWithNext", W::KeepWithNext);
  flowBit("pageBreakBefore", W::PageBreakBefore);
  if (in.has("widowControl")) {
    flow = true;
    const Json &v = in.at("widowControl");
    std::vector<long> lines;
    if (v.is_array())
      for (const Json &e : v) lines.push_back(in.integer(e, "widowControl", 2, 4));
    else if (!v.is_null() && !(v.is_number_integer() && v.get<long long>() == 0))
      lines.push_back(in.integer(v, "widowControl", 2, 4));
    for (long l : lines) word |= l == 2 ? W::Widow2 : l == 3 ? W::Widow3 : W::Widow4;
  }
  if (flow) B |= P::FlowFlags;
  putU16(rec, R::ParaFlags, word);

  struct Length { const char *key; std::size_t at; std::uint32_t flag; };
  static const Length lengths[] = {{"leftIndent", R::LeftIndent, P::LeftIndent},
                                   {"rightIndent", R::RightIndent, P::RightIndent},
                                   {"firstIndent", R::FirstIndent, P::FirstIndent},
                                   {"spaceBefore", R::SpaceBefore, P::SpaceBefore},
                                   {"spaceAfter", R::SpaceAfter, P::SpaceAfter}};
  for (const Length &l : lengths)
    if (in.has(l.key)) {
      putI16(rec, l.at, static_cast<std::int16_t>(in.twips(in.at(l.key), l.key, -32768, 32767)));
      B |= l.flag;
    }

  if (in.has("lineSpacing")) {
    const Json &v = in.at("lineSpacing");
    if (!v.is_object() || v.size() != 1 || !(v.contains("percent") || v.contains("points")))
      in.fail("lineSpacing", "must be {\"percent\": N} or {\"points\": N}");
    std::uint16_t ls = v.contains("percent")
                           ? static_cast<std::uint16_t>(in.integer(v["percent"], "lineSpacing.percent", 0, 32767))
                           : static_cast<std::uint16_t>(0x8000 | in.twips(v["points"], "lineSpacing.points", 0, 32767));
    putU16(rec, R::LineSpacing, ls);
    B |= P::LineSpacing;
  }

  if (in.has("border")) {
    const Json &v = in.at("border");
    if (!v.is_object()) in.fail("border", "must be an object with sides, double, width, distance");
    for (const auto &item : v.items())
      if (item.key() != "sides" && item.key() != "double" && item.key() != "width" && item.key() != "distance")
        in.fail("border." + item.key(), "is not a border field (sides, double, width, distance)");
    namespace BW = host::border;
    if (v.contains("sides")) {
      if (!v["sides"].is_array()) in.fail("border.sides", "must be a list of left, right, top, bottom");
      std::uint16_t mask = 0;
      for (const Json &s : v["sides"]) {
        std::uint16_t m = s == "left" ? BW::Left : s == "right" ? BW::Right : s == "top" ? BW::Top
                        : s == "bottom" ? BW::Bottom : 0;
        if (m == 0) in.fail("border.sides", "must be a list of left, right, top, bottom");
        mask |= m;
      }
      bool dbl = false;
      if (v.contains("double")) {
        if (!v["double"].is_boolean()) in.fail("border.double", "must be true or false");
        dbl = v["double"].get<bool>();
      }
      mask |= dbl ? BW::Double : BW::Single;
      putU16(rec, R::Border, mask);
      B |= P::BorderMask;
    } else if (v.contains("double")) {
      in.fail("border.double", "needs \"sides\"");
    }
    if (v.contains("width")) {
      putU16(rec, R::BorderWidth, static_cast<std::uint16_t>(in.twips(v["width"], "border.width", 0, 65535)));
      B |= P::BorderWidth;
    }
    if (v.contains("distance"))
      putU16(rec, R::BorderDistance, static_cast<std::uint16_t>(in.twips(v["distance"], "border.distance", 0, 65535)));
  }

  if (in.has("list")) {
    const Json &v = in.at("list");
    if (!v.is_object() || !v.contains("type")) in.fail("list", "must be an object with \"type\" (and \"bullet\")");
    for (const auto &item : v.items())
      if (item.key() != "type" && item.key() != "bullet") in.fail("list." + item.key(), "is not a list field (type, bullet)");
    std::uint16_t type = wordIndex(in, v["type"], "list.type",
                                   {{"none", 1}, {"bullet", 2}, {"decimal", 3}, {"lower-alpha", 4},
                                    {"upper-alpha", 5}, {"upper-roman", 6}, {"lower-roman", 7}},
                                   0, 65535);
    putU16(rec, R::ListType, type);
    B |= P::ListType;
    if (v.contains("bullet") && type != 2) in.fail("list.bullet", "is only for lists of type bullet");
    if (type == 2) {
      std::uint8_t c = 0xB7;
      if (v.contains("bullet"))
        c = static_cast<std::uint8_t>(
            wordIndex(in, v["bullet"], "list.bullet", {{"disc", 0xB7}, {"circle", 0x6F}, {"square", 0x7F}}, 0, 255));
      putU8(rec, R::Bullet, c);
      putU16(rec, R::List223, 0);
      putI16(rec, R::List226, -1);
      B |= P::List223 | P::Bullet | P::List226;
    } else if (type != 1) {
      putU16(rec, R::ListStart, 1);
      putU16(rec, R::List214, 1);
      putU16(rec, R::List223, 32);
      B |= P::List214 | P::List223 | P::ListStart;
    }
    if (type != 1) {
      putU8(rec, R::List216, 32);
      B |= P::List216;
    }
  }
  // The import sets this constant on every record it converts.
  if ((kind == R::kParagraphStyle || kind == R::kCharacterStyle) && (B & P::List214) == 0) {
    putU16(rec, R::List214, 1);
    B |= P::List214;
  }

  if (in.has("subRecords") && !in.at("subRecords").is_array()) in.fail("subRecords", "must be a list");

  std::u16string name = utf8ToUtf16(in.at("name").get<std::string>());
  if (name.size() + 1 > 32767) in.fail("name", "is too long for a record (32766 code units at most)");
  std::uint16_t nameBytes = static_cast<std::uint16_t>(2 * (name.size() + 1));
  putU16(rec, R::NameLength, nameBytes);
  putU32(rec, R::CharFlags, Af);
  putU32(rec, R::ParaFlagsB, B);
  appendName(rec, name);
  putU32(rec, R::Length, static_cast<std::uint32_t>(rec.size()));
  return rec;
}

std::vector<std::uint8_t> hostRecordFromImport(const DecodedRecord &importRecord, bool hostDefaults) {
  ByteReader r(importRecord.raw, "record " + std::to_string(importRecord.number));
  std::uint16_t nameLength = r.u16(R::NameLength);
  if (nameLength > 65533)
    throw MalformedBlock(r.what() + ": its name is too long to add a terminator");
  std::size_t nameEnd = R::kFixedSize + nameLength;
  r.require(0, nameEnd, "name");
  std::vector<std::uint8_t> rec(importRecord.raw.begin(), importRecord.raw.begin() + nameEnd);
  appendU16(rec, 0);
  rec.insert(rec.end(), importRecord.raw.begin() + nameEnd, importRecord.raw.end());
  putU16(rec, R::NameLength, static_cast<std::uint16_t>(nameLength + 2));
  if (hostDefaults && (r.u32(R::ParaFlagsB) & P::ListType) == 0) putU16(rec, R::ListType, 1);
  putU32(rec, R::Length, static_cast<std::uint32_t>(rec.size()));
  return rec;
}

std::vector<std::uint8_t> documentBlock(std::uint16_t version,
                                        const std::vector<std::vector<std::uint8_t>> &records) {
  namespace D = host::document;
  namespace S = host::section;
  if (records.size() > 65535) throw StyleListError("more than 65535 styles do not fit one StyleSection");
  std::vector<std::uint8_t> b(D::kHeaderSize, 0);
  putU16(b, D::Version, version);
  putU16(b, D::NamedSectionCount, 1);
  putU32(b, D::FirstSectionOffset, D::kHeaderSize);
  putU16(b, D::FixedEntryCount, 0);
  putU32(b, D::FixedEntryOffset, 0);

  static const char16_t kSectionName[] = u"Styles";
  const std::size_t nameUnits = std::char_traits<char16_t>::length(kSectionName);
  appendU32(b, (D::kNamedSectionType << 16) | static_cast<std::uint32_t>(nameUnits));
  appendName(b, std::u16string_view(kSectionName, nameUnits));
  appendU32(b, 0);  // the section carries no data

  std::size_t section = b.size();
  b.resize(section + written::kSectionHeadSize, 0);
  putU16(b, section + S::LengthA, written::kSectionHeadSize - S::kRecordsBase);
  putU16(b, section + S::LengthB, 0);
  putU16(b, section + S::LengthC, 0);
  putU16(b, section + S::RecordCount, static_cast<std::uint16_t>(records.size()));
  for (const auto &r : records) b.insert(b.end(), r.begin(), r.end());
  std::size_t sectionSize = b.size() - section;
  if (sectionSize > std::numeric_limits<std::uint32_t>::max()) throw StyleListError("the styles are too large for one block");
  putU32(b, section + S::Check, static_cast<std::uint32_t>(sectionSize));
  return b;
}

std::vector<std::uint8_t> documentBlockFromJson(const Json &document) {
  StyleList list = styleListFromJson(document);
  std::vector<std::vector<std::uint8_t>> records;
  for (std::size_t i = 0; i < list.styles.size(); ++i) records.push_back(recordFromStyle(list.styles[i], i, list.styles));
  return documentBlock(list.version, records);
}

}  // namespace cssfilter_cli

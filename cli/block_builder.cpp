/*
 * Turns a JSON list of styles, or a record taken from an import, into the bytes a host would hand
 * to the export. documentBlockFromJson normalises the document into a StyleList, builds each
 * record with recordFromStyle and passes the finished records to documentBlock, which puts the
 * headers in front. Within a record, a StyleReader checks values and words the complaints, while a
 * RecordDraft gathers the bytes and the flag bits that mark fields as given. Flag words, name and
 * length depend on the fields and the name, so they are stored last. A style list that fails a
 * check raises StyleListError and no partial block is returned.
 */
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

using host::FieldForm;
using host::FieldRow;
using host::RecordFieldId;

// The keys a style may have: its record's header, then its fields.
const std::set<std::string> &knownKeys() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> all = {"name", "kind", "basedOn", "subRecords"};
    for (RecordFieldId id : kStyleFields) all.insert(host::fieldRow(id).key);
    return all;
  }();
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

  // Being [[noreturn]], both overloads let functions such as color() end in a complaint without
  // returning a value after it.
  [[noreturn]] void fail(const std::string &key, const std::string &why) const {
    throw StyleListError(label_ + ": \"" + key + "\" " + why);
  }
  [[noreturn]] void fail(const std::string &why) const { throw StyleListError(label_ + ": " + why); }

  bool has(const char *key) const { return style_.contains(key); }
  // The const operator[] of nlohmann::json has no defined result for an absent key, so test has()
  // first.
  const Json &at(const char *key) const { return style_[key]; }

  // Accepts JSON true and false alone; 0 and 1 are refused. The key must be present.
  bool boolean(const char *key) const {
    if (!at(key).is_boolean()) fail(key, "must be true or false");
    return at(key).get<bool>();
  }
  // Points given as a number, in twips, inside [lo, hi].
  long twips(const Json &v, const std::string &key, long lo, long hi) const {
    if (!v.is_number()) fail(key, "must be a number of points");
    // A point is 20 twips and the result is rounded to the nearest one: 10.53 points give 210.6,
    // stored as 211, which reads back as 10.55.
    double t = std::round(v.get<double>() * 20.0);
    // Negating the whole condition also refuses NaN. The test has to precede the cast, because
    // converting a double that long cannot hold is undefined.
    if (!(t >= lo && t <= hi))
      fail(key, "is out of range (" + std::to_string(lo / 20.0) + " to " + std::to_string(hi / 20.0) +
                    " points)");
    return static_cast<long>(t);
  }
  long integer(const Json &v, const std::string &key, long lo, long hi) const {
    // nlohmann::json parses 3.0 as a floating-point number, so it is refused here although its
    // value is whole.
    if (!v.is_number_integer()) fail(key, "must be a whole number");
    // An unsigned JSON number above the maximum of long would turn negative when converted.
    // Clamping keeps it large, so the range test below refuses it for the bounds used here.
    long n = v.is_number_unsigned() ? static_cast<long>(std::min<std::uint64_t>(v.get<std::uint64_t>(), std::numeric_limits<long>::max()))
                                    : v.get<long>();
    if (n < lo || n > hi) fail(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return n;
  }
  // The result has red in the low byte and blue in the third, and null gives the caller's own
  // "none" marker.
  std::uint32_t color(const char *key, std::uint32_t none) const {
    const Json &v = at(key);
    if (v.is_null()) return none;
    // A number is taken as the finished 32-bit value, bytes unswapped. That is how the decoder
    // prints a colour whose high byte is set.
    if (v.is_number_integer()) return static_cast<std::uint32_t>(integer(v, key, 0, 0xFFFFFFFFL));
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      // With the length and every digit checked here, stoul can neither throw nor stop early.
      if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
        // Red and blue change places and green stays: "#ff8000" is read as 0xFF8000 and stored as
        // 0x0080FF.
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

// Accepts one of the words or a number from lo to hi. A number needs no word of its own, so a code
// the decoder could not name can be given back. The bounds must lie within 0 to 65535, since the
// result is cut to 16 bits.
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

// Stores the name twice, as ANSI bytes and as UTF-16. Each copy is cut at the size of its field; a
// shorter one is ended by the zeros the draft started with, while one that fills the field has no
// zero behind it, which decodeFace allows for.
void setFace(std::vector<std::uint8_t> &rec, const std::string &utf8) {
  std::string ansi = utf8ToAnsi(utf8);
  for (std::size_t i = 0; i < ansi.size() && i < R::kFaceAnsiSize; ++i)
    putU8(rec, R::FaceAnsi + i, static_cast<std::uint8_t>(ansi[i]));
  std::u16string wide = utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < wide.size() && i < R::kFaceWideSize / 2; ++i)
    putU16(rec, R::FaceWide + 2 * i, wide[i]);
}

// Writes the terminating zero too. NameLength in a record counts it, but the unit count in the
// section tag of documentBlock does not.
void appendName(std::vector<std::uint8_t> &rec, std::u16string_view name) {
  for (char16_t u : name) appendU16(rec, u);
  appendU16(rec, 0);
}

}  // namespace

// The pointer refers into the document and the styles are copied in the last loop. A bare array
// keeps the default version. The entries are not checked here; recordFromStyle does that, as it
// can name the style at fault.
StyleList styleListFromJson(const Json &document) {
  StyleList list;
  const Json *styles = &document;
  if (document.is_object()) {
    if (!document.contains("styles"))
      throw StyleListError("the top-level object has no \"styles\" list");
    styles = &document["styles"];
    if (document.contains("version")) {
      const Json &v = document["version"];
      // An unsigned value too large for long long turns negative in get and is refused as such.
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 65535)
        throw StyleListError("\"version\" must be a whole number from 0 to 65535");
      list.version = static_cast<std::uint16_t>(v.get<long long>());
    }
  }
  if (!styles->is_array()) throw StyleListError("the styles must be a JSON array");
  for (const Json &s : *styles) list.styles.push_back(s);
  return list;
}

namespace {

// A record as a style list describes it, while it is built.
struct RecordDraft {
  // The fixed part starts out zeroed and the name is appended behind it, so the fixed offsets stay
  // valid as the vector grows.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(R::kFixedSize, 0);
  // Kept apart from the bytes while fields are read; recordFromStyle stores both words at the end.
  std::uint32_t charFlags = 0, paraFlags = 0;
  // Several fields put their bits in here with |=, so it is stored once, after the last of them.
  std::uint16_t flagsWord = 0;  // record offset 150: alignment and flow flags
  bool flow = false;            // some flow flag was given

  // Stores `value` in the row's bytes and sets its flag bit.
  void set(const FieldRow &row, std::uint32_t value) {
    // Keeps the low bytes that fit the width, so a negative value goes in as two's complement: -1
    // cast to 16 bits is stored as FF FF.
    if (row.width == 1) putU8(bytes, row.offset, static_cast<std::uint8_t>(value));
    else if (row.width == 2) putU16(bytes, row.offset, static_cast<std::uint16_t>(value));
    else putU32(bytes, row.offset, value);
    mark(row);
  }
  // Used without set() for fields whose bytes are written some other way: the alignment, the font
  // face and the flow flags.
  void mark(const FieldRow &row) {
    if (row.word == host::FlagWord::Character) charFlags |= row.flag;
    if (row.word == host::FlagWord::Paragraph) paraFlags |= row.flag;
  }
};

// Has to run before the other readers, which take an object with a string name for granted.
// Refusing unknown keys keeps a misspelt field from being dropped silently.
void checkStyle(const StyleReader &in, const Json &style) {
  if (!style.is_object()) in.fail("must be a JSON object");
  for (const auto &item : style.items())
    if (!knownKeys().count(item.key())) in.fail(item.key(), "is not a style field");
  if (!in.has("name") || !in.at("name").is_string()) in.fail("name", "must be given as a string");
}

// A style without "kind" becomes a paragraph style. Codes other than the three named ones pass as
// numbers.
std::uint16_t readKind(const StyleReader &in) {
  if (!in.has("kind")) return R::kParagraphStyle;
  return wordIndex(in, in.at("kind"), "kind", {{"none", 0}, {"paragraph", 1}, {"character", 2}}, 0, 65535);
}

// "basedOn" as a record number, or as the name of a style of the list.
std::uint16_t readBasedOn(const StyleReader &in, const std::vector<Json> &all) {
  // A number is not compared with the length of the list. Leaving "basedOn" out has the same
  // effect as 0, as the record starts zeroed.
  const Json &v = in.at("basedOn");
  if (!v.is_string()) return static_cast<std::uint16_t>(in.integer(v, "basedOn", 0, 65535));
  // Record numbers count from 1, so the style at index 0 is number 1. The search ends at the first
  // match, which decides between styles of the same name.
  long number = -1;
  for (std::size_t i = 0; i < all.size() && number < 0; ++i)
    if (all[i].is_object() && all[i].contains("name") && all[i]["name"] == v) number = static_cast<long>(i + 1);
  if (number < 0) in.fail("basedOn", "names no style of the list");
  if (number > 65535) in.fail("basedOn", "names a style past record number 65535");
  return static_cast<std::uint16_t>(number);
}

// Each line count has a bit of its own, so [2, 4] sets Widow2 and Widow4. Null, 0 and an empty
// list set none, yet still count as given, because readField sets `flow` before calling this.
void readWidowControl(const StyleReader &in, const FieldRow &row, RecordDraft &rec) {
  namespace W = host::flagsword;
  const Json &v = in.at(row.key);
  std::vector<long> lines;
  if (v.is_array())
    for (const Json &e : v) lines.push_back(in.integer(e, row.key, 2, 4));
  else if (!v.is_null() && !(v.is_number_integer() && v.get<long long>() == 0))
    lines.push_back(in.integer(v, row.key, 2, 4));
  for (long l : lines) rec.flagsWord |= l == 2 ? W::Widow2 : l == 3 ? W::Widow3 : W::Widow4;
}

void readLineSpacing(const StyleReader &in, const FieldRow &row, RecordDraft &rec) {
  const Json &v = in.at(row.key);
  if (!v.is_object() || v.size() != 1 || !(v.contains("percent") || v.contains("points")))
    in.fail(row.key, "must be {\"percent\": N} or {\"points\": N}");
  // One word holds both forms, with the top bit marking points, which leaves 15 bits for the
  // number. {"points": 12} is 240 twips and gives 0x80F0; {"percent": 120} gives 0x0078.
  rec.set(row, v.contains("percent")
                   ? static_cast<std::uint16_t>(in.integer(v["percent"], "lineSpacing.percent", 0, 32767))
                   : static_cast<std::uint16_t>(0x8000 | in.twips(v["points"], "lineSpacing.points", 0, 32767)));
}

// One object feeds up to three record fields, each with its own flag bit, so a part that is left
// out stays unmarked.
void readBorder(const StyleReader &in, const FieldRow &row, RecordDraft &rec) {
  namespace BW = host::border;
  const FieldRow &width = host::fieldRow(RecordFieldId::BorderWidth);
  const FieldRow &distance = host::fieldRow(RecordFieldId::BorderDistance);
  const Json &v = in.at(row.key);
  if (!v.is_object()) in.fail("border", "must be an object with sides, double, width, distance");
  for (const auto &item : v.items())
    if (item.key() != "sides" && item.key() != "double" && item.key() != width.key && item.key() != distance.key)
      in.fail("border." + item.key(), "is not a border field (sides, double, width, distance)");
  if (v.contains("sides")) {
    if (!v["sides"].is_array()) in.fail("border.sides", "must be a list of left, right, top, bottom");
    std::uint16_t mask = 0;
    for (const Json &s : v["sides"]) {
      std::uint16_t m = s == "left" ? BW::Left : s == "right" ? BW::Right : s == "top" ? BW::Top
                      : s == "bottom" ? BW::Bottom : 0;
      // The comparisons leave 0 for an unknown word and for an entry that is no string, so both
      // are refused here.
      if (m == 0) in.fail("border.sides", "must be a list of left, right, top, bottom");
      mask |= m;
    }
    bool dbl = false;
    if (v.contains("double")) {
      if (!v["double"].is_boolean()) in.fail("border.double", "must be true or false");
      dbl = v["double"].get<bool>();
    }
    // Exactly one of the two line bits goes in. An empty list of sides is accepted and stores the
    // line bit alone.
    rec.set(row, mask | (dbl ? BW::Double : BW::Single));
  } else if (v.contains("double")) {
    // The double bit is part of the sides word, so there is nowhere to put it without sides.
    in.fail("border.double", "needs \"sides\"");
  }
  if (v.contains(width.key))
    rec.set(width, static_cast<std::uint16_t>(in.twips(v[width.key], "border.width", 0, 65535)));
  if (v.contains(distance.key))
    rec.set(distance, static_cast<std::uint16_t>(in.twips(v[distance.key], "border.distance", 0, 65535)));
}

// The list type, and the list fields a host sets with it: a bullet list its
// bullet character, a numbered list its numbering, both the 216 field.
void readList(const StyleReader &in, const FieldRow &row, RecordDraft &rec) {
  using Id = RecordFieldId;
  const FieldRow &bullet = host::fieldRow(Id::Bullet);
  const Json &v = in.at(row.key);
  if (!v.is_object() || !v.contains("type")) in.fail("list", "must be an object with \"type\" (and \"bullet\")");
  for (const auto &item : v.items())
    if (item.key() != "type" && item.key() != bullet.key) in.fail("list." + item.key(), "is not a list field (type, bullet)");
  std::uint16_t type = wordIndex(in, v["type"], "list.type",
                                 {{"none", 1}, {"bullet", 2}, {"decimal", 3}, {"lower-alpha", 4},
                                  {"upper-alpha", 5}, {"upper-roman", 6}, {"lower-roman", 7}},
                                 0, 65535);
  rec.set(row, type);
  // Tests the code, not the word, so {"type": 2} may have a bullet just as "bullet" may.
  if (v.contains(bullet.key) && type != 2) in.fail("list.bullet", "is only for lists of type bullet");
  if (type == 2) {
    // Without a "bullet" key the list gets the disc.
    std::uint8_t c = 0xB7;
    if (v.contains(bullet.key))
      c = static_cast<std::uint8_t>(
          wordIndex(in, v[bullet.key], "list.bullet", {{"disc", 0xB7}, {"circle", 0x6F}, {"square", 0x7F}}, 0, 255));
    rec.set(bullet, c);
    rec.set(host::fieldRow(Id::List223), 0);
    rec.set(host::fieldRow(Id::List226), static_cast<std::uint16_t>(-1));
  } else if (type != 1) {
    rec.set(host::fieldRow(Id::ListStart), 1);
    rec.set(host::fieldRow(Id::List214), 1);
    rec.set(host::fieldRow(Id::List223), 32);
  }
  // A list of type none gets its type alone from this function, without the fields that accompany
  // a real list.
  if (type != 1) rec.set(host::fieldRow(Id::List216), 32);
}

// One field of the style, given under the row's key.
void readField(const StyleReader &in, const FieldRow &row, RecordDraft &rec) {
  // Rows that need their own treatment are picked by id and return; the rest are read by their
  // form in the second switch. A case that fell through to there would have its value read a
  // second time.
  switch (row.id) {
    // decodeWeight turns exactly these two weights back into true and false.
    case RecordFieldId::Weight: rec.set(row, in.boolean(row.key) ? 700 : 400); return;
    case RecordFieldId::WeightNumber:
      rec.set(row, static_cast<std::uint16_t>(in.integer(in.at(row.key), row.key, -32768, 32767)));
      return;
    case RecordFieldId::TextColor: rec.set(row, in.color(row.key, host::kNoTextColor)); return;
    case RecordFieldId::BackColor: rec.set(row, in.color(row.key, host::kNoBackColor)); return;
    case RecordFieldId::Alignment: {
      std::uint16_t a = wordIndex(in, in.at(row.key), row.key,
                                  {{"left", 0}, {"right", 1}, {"center", 2}, {"justify", 3}}, 0, 3);
      // The alignment shares its word with the flow flags, so it is merged in and the row merely
      // marked.
      rec.flagsWord |= static_cast<std::uint16_t>(a << host::flagsword::AlignmentShift);
      rec.mark(row);
      return;
    }
    case RecordFieldId::WidowControl: rec.flow = true; readWidowControl(in, row, rec); return;
    case RecordFieldId::LineSpacing: readLineSpacing(in, row, rec); return;
    case RecordFieldId::Border: readBorder(in, row, rec); return;
    case RecordFieldId::ListType: readList(in, row, rec); return;
    default: break;
  }
  switch (row.form) {
    case FieldForm::NegativeTwips:
      // Stored with the sign reversed, which is why the bounds are mirrored: 32768 twips become
      // -32768, the lowest 16-bit value. Twelve points become -240, or 0xFF10.
      rec.set(row, static_cast<std::uint16_t>(-in.twips(in.at(row.key), row.key, -32767, 32768)));
      return;
    case FieldForm::Twips:
      rec.set(row, static_cast<std::uint16_t>(in.twips(in.at(row.key), row.key, -32768, 32767)));
      return;
    case FieldForm::Switch:
      if (row.group == RecordFieldId::Flow) {
        // A flow flag: a bit of the flags word.
        rec.flow = true;
        // False leaves the bit clear, but `flow` is set either way, so the record states that the
        // flag is off.
        if (in.boolean(row.key)) rec.flagsWord |= row.bits;
      } else {
        rec.set(row, in.boolean(row.key));
      }
      return;
    case FieldForm::AnsiText:
      if (!in.at(row.key).is_string()) in.fail(row.key, "must be a string");
      setFace(rec.bytes, in.at(row.key).get<std::string>());
      rec.mark(row);
      return;
    default: throw std::logic_error(std::string("a style field without a reader: ") + row.key);
  }
}

}  // namespace

std::vector<std::uint8_t> recordFromStyle(const Json &style, std::size_t index, const std::vector<Json> &all) {
  StyleReader in(style, index);
  checkStyle(in, style);

  RecordDraft rec;
  const std::uint16_t kind = readKind(in);
  putU16(rec.bytes, R::Kind, kind);
  if (in.has("basedOn")) putU16(rec.bytes, R::BasedOn, readBasedOn(in, all));
  // Zeroed colour bytes would mean black, so the "none" markers go in first. Writing them directly
  // leaves the flag bits clear until the style gives a colour.
  putU32(rec.bytes, R::TextColor, host::kNoTextColor);
  putU32(rec.bytes, R::BackColor, host::kNoBackColor);
  putU16(rec.bytes, R::ListType, 1);  // no list: a host's records say so explicitly

  const char *bold = host::fieldRow(RecordFieldId::Weight).key;
  const char *weight = host::fieldRow(RecordFieldId::WeightNumber).key;
  for (RecordFieldId id : kStyleFields) {
    const FieldRow &row = host::fieldRow(id);
    // Both keys describe one weight, so the later one would overwrite the earlier. Testing at the
    // Weight row is enough to catch the pair.
    if (id == RecordFieldId::Weight && in.has(bold) && in.has(weight))
      in.fail(std::string("give either \"") + bold + "\" or \"" + weight + "\", not both");
    if (in.has(row.key)) readField(in, row, rec);
  }
  // One flag bit covers all flow flags: once a style gives any of them, those it leaves out are
  // stated as off.
  if (rec.flow) rec.mark(host::fieldRow(RecordFieldId::Flow));
  putU16(rec.bytes, R::ParaFlags, rec.flagsWord);

  // The import sets this constant on every record it converts.
  const FieldRow &list214 = host::fieldRow(RecordFieldId::List214);
  // A numbered list has set this field already, which the flag bit shows.
  if ((kind == R::kParagraphStyle || kind == R::kCharacterStyle) && (rec.paraFlags & list214.flag) == 0)
    rec.set(list214, 1);

  if (in.has("subRecords") && !in.at("subRecords").is_array()) in.fail("subRecords", "must be a list");

  std::u16string name = utf8ToUtf16(in.at("name").get<std::string>());
  // The length is a 16-bit count of bytes with the terminator: 32767 units make 65534, while one
  // more would make 65536 and wrap to 0.
  if (name.size() + 1 > 32767) in.fail("name", "is too long for a record (32766 code units at most)");
  putU16(rec.bytes, R::NameLength, static_cast<std::uint16_t>(2 * (name.size() + 1)));
  putU32(rec.bytes, R::CharFlags, rec.charFlags);
  putU32(rec.bytes, R::ParaFlagsB, rec.paraFlags);
  appendName(rec.bytes, name);
  // Comes last because it counts the name appended just above.
  putU32(rec.bytes, R::Length, static_cast<std::uint32_t>(rec.bytes.size()));
  return rec.bytes;
}

std::vector<std::uint8_t> hostRecordFromImport(const DecodedRecord &importRecord, bool hostDefaults) {
  ByteReader r(importRecord.raw, "record " + std::to_string(importRecord.number));
  std::uint16_t nameLength = r.u16(R::NameLength);
  // Two bytes are added to the length below, and 65533 + 2 = 65535 is the most its 16 bits hold.
  if (nameLength > 65533)
    throw MalformedBlock(r.what() + ": its name is too long to add a terminator");
  std::size_t nameEnd = R::kFixedSize + nameLength;
  // Must come before the iterator arithmetic, which does no bounds checking of its own.
  r.require(0, nameEnd, "name");
  std::vector<std::uint8_t> rec(importRecord.raw.begin(), importRecord.raw.begin() + nameEnd);
  appendU16(rec, 0);
  // Whatever follows the name is copied unchanged, two bytes further on. The fixed part does not
  // move, so its offsets still hold for the writes below.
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
  // The high half is the tag type and the low half the number of code units without the
  // terminator, 6 for "Styles".
  appendU32(b, (D::kNamedSectionType << 16) | static_cast<std::uint32_t>(nameUnits));
  appendName(b, std::u16string_view(kSectionName, nameUnits));
  appendU32(b, 0);  // the section carries no data

  // The offsets in host::section count from here: 14 bytes of header, 4 of tag, 14 of name with
  // its zero and 4 of byte count put the section at 36.
  std::size_t section = b.size();
  b.resize(section + written::kSectionHeadSize, 0);
  // The records begin at kRecordsBase plus the three lengths, so length A alone covers the rest of
  // the head.
  putU16(b, section + S::LengthA, written::kSectionHeadSize - S::kRecordsBase);
  putU16(b, section + S::LengthB, 0);
  putU16(b, section + S::LengthC, 0);
  putU16(b, section + S::RecordCount, static_cast<std::uint16_t>(records.size()));
  for (const auto &r : records) b.insert(b.end(), r.begin(), r.end());
  std::size_t sectionSize = b.size() - section;
  if (sectionSize > std::numeric_limits<std::uint32_t>::max()) throw StyleListError("the styles are too large for one block");
  // Covers the head and all records, so it can be filled in only after they are appended.
  putU32(b, section + S::Check, static_cast<std::uint32_t>(sectionSize));
  return b;
}

std::vector<std::uint8_t> documentBlockFromJson(const Json &document) {
  StyleList list = styleListFromJson(document);
  std::vector<std::vector<std::uint8_t>> records;
  // Each call gets the whole list, so "basedOn" may name a style that comes later.
  for (std::size_t i = 0; i < list.styles.size(); ++i) records.push_back(recordFromStyle(list.styles[i], i, list.styles));
  return documentBlock(list.version, records);
}

}  // namespace cssfilter_cli

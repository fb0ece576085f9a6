/*
 * Turns what a conversion changed or left out into lines of text for standard error. The import
 * side walks the rules and records of a report, the export side the decoded records of a block;
 * both push Items into a local list and end in finished(), which sorts them, puts file and place
 * in front and works out the given flag. Nothing is kept between calls, so push order matters only
 * among items of the same place. The command line adds its own prefix to the lines and, under
 * --fail-on-warning, turns given into exit status 3 if nothing failed.
 */
#include "loss_warnings.h"

#include <algorithm>
#include <map>

#include "host/layout.h"
#include "platform/cp1252.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

namespace rec = host::record;

std::string joined(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) appendJoined(out, ", ", w);
  return out;
}

// A warning about a place of the sheet, or (line 0) about the whole file.
struct Item {
  std::size_t line = 0, column = 0;
  std::string text;
  bool counts = true;  // false: a -v detail
};

std::string placed(const std::string &file, const Item &item) {
  if (item.line == 0) return file + ": warning: " + item.text;
  return file + ":" + std::to_string(item.line) + ":" + std::to_string(item.column) + ": warning: " + item.text;
}

// How to get the whole account: the report of the same input.
std::string reportHint(const std::string &file) {
  // The display name "standard input" cannot be typed as a file, so the hint puts "-" there, which
  // the report command reads as standard input.
  return "'cssfilter report " + (file == "standard input" ? std::string("-") : file) + "' says why";
}

// Only exactly 1 takes the singular, so zero reads "0 rules".
std::string count(std::size_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char *lackWords() { return " has no "; }

// Returns a reference into s, so the report must outlive the use of the result.
const std::string &asWritten(const SelectorReport &s) { return s.written.empty() ? s.name : s.written; }

void selectorWarnings(const SelectorReport &s, const ReportSource &report, std::vector<Item> &items) {
  if (!s.collapsesWith.empty() && s.record) {
    // The merge is explained by the characters of both selectors: this one's first, then those of
    // the selector that made the record, without repeats. For .ź merging into .ś the list is "ź,
    // ś".
    std::vector<std::string> lacked = s.replaced;
    if (const std::optional<SelectorReport> maker = report.maker(*s.record))
      for (const std::string &c : maker->replaced)
        if (std::find(lacked.begin(), lacked.end(), c) == lacked.end()) lacked.push_back(c);
    items.push_back({s.line, s.column,
                     asWritten(s) + " and " + s.collapsesWith + " (" + std::to_string(s.collapsesLine) + ":" +
                         std::to_string(s.collapsesColumn) + ") become one record, \"" + s.name + "\": " +
                         kFilterCodePage + lackWords() + joined(lacked) + ", so their declarations merge"});
    // The merge warning already gives the record's name and the missing characters, so the
    // renaming warning below would say them twice.
    return;
  }
  if (!s.written.empty() && s.status != "earlier")
    items.push_back({s.line, s.column,
                     s.written + " is named \"" + s.name + "\": " + kFilterCodePage + lackWords() + joined(s.replaced)});
}

void declarationWarnings(const DeclarationReport &d, bool verbose, std::vector<Item> &items) {
  // A declaration can carry several change keys; only replaced characters warrant a warning here,
  // and one changed in other ways passes silently.
  if (d.fate == Fate::Changed && std::find(d.changes.begin(), d.changes.end(), "characters-replaced") != d.changes.end()) {
    std::string stored;
    for (const StoredEntry &e : d.stored) appendJoined(stored, "; ", e.field + (e.value.empty() ? "" : " " + e.value));
    items.push_back({d.line, d.column,
                     d.property + ": " + d.value + " is stored as " + stored + ": " + kFilterCodePage + lackWords() +
                         joined(d.replaced)});
  }
  // The false keeps this item out of the given flag: -v adds lines but cannot by itself change the
  // exit status.
  if (verbose && d.fate == Fate::Dropped)
    items.push_back({d.line, d.column, d.property + ": " + d.value + " dropped: " + droppedText(d), false});
}

// The records the export leaves out though they hold formatting: it writes
// paragraph and character styles only.
void leftOutOfExport(const ReportSource &report, std::vector<Item> &items) {
  report.forEachRecord([&](const RecordReport &r) {
    if (!r.formatting || r.kind == "paragraph" || r.kind == "character") return;
    const std::optional<SelectorReport> s = report.maker(r.number);
    items.push_back({s ? s->line : 0, s ? s->column : 0,
                     (s ? asWritten(*s) : r.name) + " is left out of the export: its record is of kind " + r.kind +
                         ", and the export writes paragraph and character styles only"});
  });
}

// The declarations dropped, by reason, but for those a later declaration of
// the same property overrode, as CSS means it to, and custom properties,
// which set nothing in a browser either (var() reads them).
std::string droppedCount(const ReportSource &report) {
  const ReportSummary &s = report.summary();
  std::size_t lost = 0;
  std::string reasons;
  for (const auto &[reason, n] : s.droppedBy) {
    // These two reasons are left out of the lost count and the list of reasons, but the total
    // printed after "of" is the summary's full declaration count, not reduced to match.
    if (reason == DropReason::Overridden || reason == DropReason::CustomProperty) continue;
    lost += n;
    appendJoined(reasons, ", ", std::string(reasonKey(reason)) + " " + std::to_string(n));
  }
  // The empty string tells importWarnings to add no line.
  if (lost == 0) return "";
  return std::to_string(lost) + " of " + count(s.declarations, "declaration", "declarations") + " dropped (" + reasons +
         "); " + reportHint(report.file());
}

Warnings finished(const std::string &file, std::vector<Item> items) {
  std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
    if ((a.line == 0) != (b.line == 0)) return b.line == 0;
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  Warnings w;
  for (const Item &item : items) {
    w.lines.push_back(placed(file, item));
    w.given = w.given || item.counts;
  }
  return w;
}

}  // namespace

Warnings importWarnings(const ReportSource &report, const WarningChoice &choice) {
  std::vector<Item> items;
  report.forEachPiece([&](const RuleReport &rule) {
    if (rule.kind != PieceKind::Rule) return;
    for (const SelectorReport &s : rule.selectors) selectorWarnings(s, report, items);
    for (const DeclarationReport &d : rule.declarations) declarationWarnings(d, choice.verbose, items);
  });
  if (choice.exported) leftOutOfExport(report, items);
  if (report.summary().recordsWithFormatting == 0)
    items.push_back({0, 0,
                     "no style came through: " + count(report.summary().rules, "rule", "rules") +
                         ", none with a property the filter maps; " + reportHint(report.file())});
  if (!choice.summaryShown)
    if (std::string dropped = droppedCount(report); !dropped.empty()) items.push_back({0, 0, dropped});
  return finished(report.file(), std::move(items));
}

namespace {

// A text in the code page: its characters, with the default character for
// those it lacks (which are added to `lacked`).
std::string inCodePage(const std::string &utf8, std::vector<std::string> &lacked) {
  std::string out;
  const std::u16string units = utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // Joins a surrogate pair into one character, so that it costs one "?" and not two. D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The test on i + 1 keeps a high half at the
    // very end from reading past the text.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    const int byte = cssfilter::platform::toWindows1252(c);
    if (byte >= 0) {
      out += static_cast<char>(byte);
      continue;
    }
    // Each occurrence is replaced, but a character is listed once: "źaź" becomes "?a?" with a
    // single ź in lacked.
    out += '?';
    const std::string character = utf8Of(c);
    if (std::find(lacked.begin(), lacked.end(), character) == lacked.end()) lacked.push_back(character);
  }
  return out;
}

// The UTF-16 face of a record (offset 76), when its flag bit is set.
std::string wideFace(const DecodedRecord &r) {
  ByteReader raw(r.raw, "record");
  // The size is tested before the loads, so a record too short to hold the face gives an empty
  // string and not a MalformedBlock from the reader.
  if (r.raw.size() < rec::FaceWide + rec::kFaceWideSize || (raw.u32(rec::CharFlags) & host::charflag::Face) == 0)
    return "";
  std::u16string units;
  for (std::size_t i = 0; i < rec::kFaceWideSize; i += 2) {
    const char16_t unit = raw.u16(rec::FaceWide + i);
    // A face that fills the whole field needs no terminator; the loop bound ends it.
    if (unit == 0) break;
    units += unit;
  }
  return utf16ToUtf8(units);
}

// A record too short to reach the end of the second flag word counts as holding no formatting.
bool holdsFormatting(const DecodedRecord &r) {
  ByteReader raw(r.raw, "record");
  return r.raw.size() >= rec::ParaFlagsB + 4 && (raw.u32(rec::CharFlags) != 0 || raw.u32(rec::ParaFlagsB) != 0);
}

std::string styleWords(const DecodedRecord &r) {
  return "style " + std::to_string(r.number) + (r.name.empty() ? std::string() : " (\"" + r.name + "\")");
}

}  // namespace

Warnings exportWarnings(const std::string &file, const BlockWalk &walk) {
  std::vector<Item> items;
  std::map<std::string, std::string> written;  // the name in the code page -> the style first written so
  walk.forEach([&](const DecodedRecord &r) {
    const bool styleKind = r.kind == 1 || r.kind == 2;
    // Such a record leaves the lambda early: its name and face are not checked, and its name is
    // not entered in the map, so it cannot clash with a style that is written.
    if (!styleKind || r.name.empty()) {
      if (!holdsFormatting(r)) return;
      const char *kind = kindWord(r.kind);
      // A missing name is given as the reason even when the kind would also rule the record out.
      items.push_back({0, 0,
                       styleWords(r) + " is left out of the export: " +
                           (r.name.empty() ? std::string("it has no name")
                                           : "its kind is " + (kind ? std::string(kind) : "kind " + std::to_string(r.kind)) +
                                                 ", not paragraph or character")});
      return;
    }
    std::vector<std::string> lacked;
    const std::string name = inCodePage(r.name, lacked);
    if (!lacked.empty())
      items.push_back({0, 0, styleWords(r) + " is written \"" + name + "\": " + kFilterCodePage + lackWords() + joined(lacked)});
    // emplace leaves an existing entry alone, so first is the style that took the name earlier.
    // Styles "ź" and "ś" both become "?", and the second is told of the clash with the first.
    // Records that share a name with nothing replaced give no warning.
    auto [first, added] = written.emplace(name, styleWords(r));
    if (!added && !lacked.empty())
      items.push_back({0, 0, styleWords(r) + " and " + first->second + " are written under one name, \"" + name +
                                 "\", which the import makes one style"});
    const std::string face = wideFace(r);
    // A list separate from the name's, so that the face warning names only the characters missing
    // from the face. An empty face yields an empty list and no warning.
    std::vector<std::string> faceLacked;
    const std::string faceWritten = inCodePage(face, faceLacked);
    if (!faceLacked.empty())
      items.push_back({0, 0,
                       styleWords(r) + ": its face \"" + face + "\" is written \"" + faceWritten + "\": " +
                           kFilterCodePage + lackWords() + joined(faceLacked)});
  });
  return finished(file, std::move(items));
}

}  // namespace cssfilter_cli

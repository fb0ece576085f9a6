/*
 * Builds one self-contained HTML page that shows an imported sheet's records: a specimen styled
 * with the sheet's own declarations beside one styled with the exporter's text, and the import
 * report's lines below. exportRecords() makes the right-hand side by running decoded records
 * through the exporter one at a time, and its result is handed to writePreviewPage(), which
 * matches it to the report by position (record number minus 1). writePreviewPage() first builds
 * the RecordRules index, which the loss test, the fate lines and the specimens then read without
 * changing it. Sheet text is cut by bodyDeclarations(), held back by loadsNothing() when it would
 * fetch a file, and passed through escaped() before it joins the markup.
 */
#include "preview_page.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <span>
#include <string_view>
#include <utility>

#include "block_builder.h"
#include "block_decoder.h"
#include "css/declaration_cut.h"
#include "host_io.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

// ---- text -------------------------------------------------------------------------

// Text for HTML, inside an element or a quoted attribute.
std::string escaped(std::string_view text) {
  // Both kinds of quote are replaced, so the result fits an attribute quoted either way. The input
  // is read once, character by character, so an entity already in the text is shown literally:
  // "&lt;" becomes "&amp;lt;".
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Works byte by byte and keeps the length. The cast to unsigned char matters for UTF-8 text, as
// std::tolower is undefined for negative values other than EOF.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Text that is empty or all blanks returns early. After that a last non-blank character is sure to
// exist, so the length computed below cannot wrap.
std::string trimmed(std::string_view text) {
  const char *blanks = " \t\r\n\f";
  const std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(blanks) - begin + 1));
}

// "1 record", "2 records".
std::string counted(std::size_t n, const std::string &thing) {
  // Only adds an "s", so `thing` must have a regular plural with its noun last: "other record"
  // gives "2 other records". Zero takes the plural too.
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// ---- what belongs to each record ----------------------------------------------------

// The rules whose selectors give each record (by record number, from 1), in
// source order, how many records each rule's selectors give, and the
// declarations of each such rule as a browser cuts them (once per rule,
// however many records it gives).
struct RecordRules {
  // Indexes into report.rules, ascending and without repeats, because recordRules() visits the
  // rules in order and removes repeated records first.
  std::vector<std::vector<std::size_t>> rules;           // [record - 1]
  // Counts distinct records: a rule with two selectors that give the same record counts 1, and
  // fateIn() then shows the report's line unfiltered.
  std::vector<std::size_t> recordsOfRule;                // [rule]
  // Stays empty for a rule that gives no record, as does the rule's list in storedByRecord.
  std::vector<std::vector<std::string>> declarations;   // [rule]
  // [rule][declaration]: the declaration's stored entries by record (a
  // group of N selectors gives each declaration N entries, which N
  // records look up).
  std::vector<std::vector<std::vector<const StoredEntry *>>> storedByRecord;

  // A binary search, which needs the entries sorted by record. With entries of records 2, 3, 3, 5,
  // asking for 3 gives the middle two and asking for 4 gives an empty span. `rule` must come from
  // rules[record - 1], since other rules may have no list to index. The span points into this
  // index, so it must not outlive it.
  std::span<const StoredEntry *const> storedIn(std::size_t rule, std::size_t declaration, std::size_t record) const {
    const std::vector<const StoredEntry *> &entries = storedByRecord[rule][declaration];
    auto [begin, end] = std::equal_range(entries.begin(), entries.end(), record, Before{});
    return {begin, end};
  }

 private:
  // std::equal_range compares an element with the sought number in both orders, so both overloads
  // are needed.
  struct Before {
    bool operator()(const StoredEntry *e, std::size_t r) const { return e->record < r; }
    bool operator()(std::size_t r, const StoredEntry *e) const { return r < e->record; }
  };
};

// The index keeps pointers to the report's stored entries, so the report must outlive it and its
// `stored` vectors must not change while the index is in use.
RecordRules recordRules(const ImportReport &report) {
  RecordRules out;
  out.rules.resize(report.records.size());
  out.recordsOfRule.resize(report.rules.size());
  out.declarations.resize(report.rules.size());
  out.storedByRecord.resize(report.rules.size());
  for (std::size_t i = 0; i < report.rules.size(); ++i) {
    std::vector<std::size_t> records;
    // Record numbers start at 1. A selector without a record, or with a number outside the report,
    // is passed over, which keeps the index r - 1 below in range.
    for (const SelectorReport &s : report.rules[i].selectors)
      if (s.record && *s.record >= 1 && *s.record <= report.records.size()) records.push_back(*s.record);
    // std::unique removes only neighbouring repeats, hence the sort. Selectors that give records
    // 3, 1, 3 leave 1, 3; otherwise record 3 would list this rule twice and count its losses
    // twice.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    for (std::size_t r : records) out.rules[r - 1].push_back(i);
    out.recordsOfRule[i] = records.size();
    // A rule skipped here is in no record's list, so nothing that walks `rules` looks up its empty
    // declarations or entries.
    if (records.empty()) continue;
    out.declarations[i] = bodyDeclarations(report.rules[i].body);
    // A list is pushed for a declaration even when it stored nothing, so that position k here is
    // the same declaration as position k in the rule's report.
    for (const DeclarationReport &d : report.rules[i].declarations) {
      std::vector<const StoredEntry *> entries;
      for (const StoredEntry &e : d.stored) entries.push_back(&e);
      // storedIn() searches by record, so the order by record is required. The stable sort also
      // keeps several entries of one record in the order the report has them.
      std::stable_sort(entries.begin(), entries.end(),
                       [](const StoredEntry *a, const StoredEntry *b) { return a->record < b->record; });
      out.storedByRecord[i].push_back(std::move(entries));
    }
  }
  return out;
}

// A declaration as the report shows it.
std::string sourceText(const DeclarationReport &d) { return d.property + ": " + d.value; }

// " Font-Size : 12pt" gives "font-size". The lowered name serves for comparison only: custom
// property names are case-sensitive, so rootDeclarations() writes out the declaration itself and
// not this name.
std::string propertyOf(const std::string &declaration) {
  const std::size_t colon = cssfilter::cutDeclaration<true>(declaration, 0).colon;
  return lowered(trimmed(std::string_view(declaration).substr(0, colon)));
}

// Whether declaration k of rule i loses something in `record`: it is dropped
// (other than for a later declaration of the same property, as a browser
// drops it too, or as a custom property, which sets nothing in a browser
// either), stores nothing in this record, or a part of it was refused.
bool losesIn(const ImportReport &report, const RecordRules &index, std::size_t i, std::size_t k, std::size_t record) {
  const DeclarationReport &d = report.rules[i].declarations[k];
  // For a dropped declaration the reason alone decides, so the answer is the same in all of the
  // rule's records, and the stored entries are not consulted.
  if (d.fate == Fate::Dropped) {
    return d.reason != DropReason::Overridden && d.reason != DropReason::CustomProperty;
  }
  // Notes belong to the declaration and not to a record, so a refused part counts as a loss in
  // every record the rule gives, even one that has stored entries.
  return index.storedIn(i, k, record).empty() || !d.notes.empty();
}

// What the sheet gives the root element (":root", "html"): the custom
// properties and the font size, which a browser carries into every element
// (var() and rem read them).  Set on the page's own root.
std::string rootDeclarations(const ImportReport &report) {
  // Declarations are joined in source order, so that in the resulting style attribute a later one
  // replaces an earlier one of the same property.
  std::string out;
  for (const RuleReport &rule : report.rules) {
    // One matching selector in a group is enough, so "body, html" counts. The whole name must
    // match, in any letter case.
    const bool root = std::any_of(rule.selectors.begin(), rule.selectors.end(), [](const SelectorReport &s) {
      const std::string name = lowered(s.name);
      return name == ":root" || name == "html";
    });
    if (!root) continue;
    for (const std::string &d : bodyDeclarations(rule.body)) {
      const std::string property = propertyOf(d);
      // A custom property whose value would load a file is left out here too, since var() could
      // carry that value into a specimen.
      if ((property.starts_with("--") || property == "font-size") && loadsNothing(d)) appendJoined(out, " ", d + ";");
    }
  }
  return out;
}

// ---- the page's parts ------------------------------------------------------------

constexpr std::string_view kParagraphSample =
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs, "
    "and see how the lines of the paragraph sit.";
// Follows the specimen inside its frame, so that the specimen's bottom margin shows as a gap
// before it.
constexpr std::string_view kNextParagraph = "The next paragraph.";
// The blank at the end here, and the one that starts kRunAfter, separate the run from its
// neighbours; frame() adds none.
constexpr std::string_view kRunBefore = "A paragraph with ";
constexpr std::string_view kRunSample = "a run in this character style";
constexpr std::string_view kRunAfter = " among the plain words around it.";

// The page's own style.  Its rules name the page's classes only, and the
// frames that hold the specimens start from the initial value of every
// property (all: initial), so that nothing reaches a specimen but what its
// style attribute says and what a frame passes on to every specimen alike.
constexpr std::string_view kPageStyle = R"css(
body { margin: 0; padding: 16px 24px 48px; font: 15px/1.45 sans-serif; color: #1d1d1d; background: #f4f4f1; }
a { color: #0b4f8a; }
a:focus-visible, summary:focus-visible, input:focus-visible { outline: 3px solid #e0a100; outline-offset: 2px; }
.skip { position: absolute; left: -10000px; }
.skip:focus { left: 24px; top: 8px; padding: 4px 8px; background: #fff; }
.page-title { font-size: 24px; margin: 0 0 4px; }
.intro { max-width: 776px; margin: 0 0 16px; }
.section-title { font-size: 19px; margin: 24px 0 8px; }
.counts { margin: 0 0 12px; padding: 0; list-style: none; }
.chart { display: block; max-width: 100%; height: auto; }
.chart text { font: 13px sans-serif; fill: #1d1d1d; }
.chart .bar { fill: #a3412c; }
.controls { margin: 16px 0; padding: 8px 12px; background: #fff; border: 1px solid #c9c9c2; width: 752px; }
.controls label { font-weight: bold; }
.toc-list { columns: 3 16em; font-size: 14px; }
.record { margin: 20px 0; padding: 12px 16px 8px; background: #fff; border: 1px solid #c9c9c2; width: 744px; }
.record-title { font-size: 17px; margin: 0; overflow-wrap: anywhere; }
.record-facts { margin: 2px 0 10px; color: #4a4a4a; font-size: 14px; }
.pair { display: grid; grid-template-columns: 360px 360px; column-gap: 24px; }
.half { display: grid; grid-row: span 3; grid-template-rows: subgrid; margin: 0; min-width: 0; }
.half-title { font-size: 13px; font-weight: bold; color: #4a4a4a; margin: 0 0 4px; }
.frame { all: initial; display: flow-root; contain: layout paint; overflow: hidden; box-sizing: border-box;
         width: 360px; max-height: 320px; padding: 8px; background: #fff; color: #000;
         font-family: serif; font-size: 12pt; outline: 1px solid #c9c9c2; }
.next { color: #6b6b6b; }
.css { margin: 6px 0 0; padding: 6px 8px; background: #f4f4f1; font: 12px/1.4 monospace; white-space: pre-wrap; tab-size: 2;
       overflow-wrap: anywhere; }
.left-out { margin: 6px 0 0; font-size: 13px; color: #7a3b00; overflow-wrap: anywhere; }
.lines { margin: 10px 0 4px; padding: 0; list-style: none; font-size: 14px; }
.rule-line { margin-top: 6px; color: #4a4a4a; overflow-wrap: anywhere; }
.declaration { margin: 2px 0 0 12px; padding-left: 8px; border-left: 4px solid #3d8b40; overflow-wrap: anywhere; }
.declaration.changed { border-left-color: #c58a00; }
.declaration.dropped { border-left-color: #8a8a8a; background: #f1f1ee; }
.declaration.loss { border-left-color: #a3412c; }
.declaration.dropped.loss { background: #fbefec; }
.declaration.loss .fate { font-weight: bold; }
.declaration code, .rule-line code { font: 13px monospace; }
.fields { margin: 8px 0 0; font-size: 13px; color: #4a4a4a; overflow-wrap: anywhere; }
body:has(#only-losses:checked) .record:not(.losses),
body:has(#only-losses:checked) .toc-list li:not(.losses) { display: none; }
)css";

// Shows the count of records in view; the filter itself is the style's.
constexpr std::string_view kPageScript = R"js(
(function () {
  var box = document.getElementById('only-losses');
  var shown = document.getElementById('shown');
  function update() {
    var all = document.querySelectorAll('.record').length;
    var n = box.checked ? document.querySelectorAll('.record.losses').length : all;
    shown.textContent = 'Showing ' + n + ' of ' + all + ' records.';
  }
  box.addEventListener('change', update);
  update();
})();
)js";

// The article's id, the links to it and the prefix of its title's id all come from here, so they
// stay in step.
std::string recordAnchor(std::size_t number) { return "record-" + std::to_string(number); }

std::string summarySection(const ImportReport &report) {
  const ReportSummary &s = report.summary;
  // Looking up a missing kind in this map adds it with a count of 0. The three usual kinds are
  // therefore listed first even when no record has them, as in "5 paragraph, 0 character, 2 none",
  // and the loop over the map must skip them so that they don't appear twice.
  std::map<std::string, std::size_t> kinds;
  for (const RecordReport &r : report.records) ++kinds[r.kind];
  std::string byKind;
  for (const char *kind : {"paragraph", "character", "none"}) appendJoined(byKind, ", ", std::to_string(kinds[kind]) + " " + kind);
  for (const auto &[kind, n] : kinds)
    if (kind != "paragraph" && kind != "character" && kind != "none") appendJoined(byKind, ", ", std::to_string(n) + " " + kind);

  std::string out = "<section aria-labelledby=\"summary-title\">\n<h2 class=\"section-title\" id=\"summary-title\">Summary</h2>\n";
  out += "<ul class=\"counts\">\n";
  out += "<li>Records made: " + std::to_string(s.records) + " (" + escaped(byKind) + "); " +
         std::to_string(s.recordsWithFormatting) + " with formatting</li>\n";
  out += "<li>Declarations: " + std::to_string(s.declarations) + ": stored " + std::to_string(s.stored) +
         ", changed " + std::to_string(s.changed) + ", dropped " + std::to_string(s.dropped) + "</li>\n";
  out += "</ul>\n";

  std::vector<std::pair<DropReason, std::size_t>> reasons(s.droppedBy.begin(), s.droppedBy.end());
  // Longest bar first. Reasons with equal counts keep the order they have in droppedBy, so the
  // same report gives the same chart.
  std::stable_sort(reasons.begin(), reasons.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
  if (reasons.empty()) {
    out += "<p>No declaration was dropped.</p>\n";
  } else {
    // One bar per reason, longest first, scaled to the largest count.
    constexpr int kLabelWidth = 330, kBarWidth = 330, kRow = 24, kWidth = 736;
    // The first count is the largest after the sort, and the branch above has ruled out an empty
    // list.
    const std::size_t most = reasons.front().second;
    // One row per reason plus 4 units above the first and below the last: 3 reasons give 3 * 24 +
    // 8 = 80.
    const int height = static_cast<int>(reasons.size()) * kRow + 8;
    std::string described;
    for (const auto &[reason, n] : reasons) appendJoined(described, "; ", std::string(reasonWords(reason)) + ": " + std::to_string(n));
    out += "<figure style=\"margin: 0\">\n<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" "
           "aria-labelledby=\"chart-title chart-desc\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) + "\">\n";
    out += "<title id=\"chart-title\">Dropped declarations by reason</title>\n";
    out += "<desc id=\"chart-desc\">" + escaped(described) + "</desc>\n";
    int y = 4;
    for (const auto &[reason, n] : reasons) {
      // At least 1 unit wide, so that a small count stays visible. With a largest count of 12, a
      // count of 3 gives 330 * 3 / 12 = 82.5, cut to 82; with a largest count of 500, a count of 1
      // gives 0.66, cut to 0 and raised to 1.
      const int width = std::max(1, static_cast<int>(static_cast<double>(kBarWidth) * static_cast<double>(n) /
                                                     static_cast<double>(most)));
      out += "<g data-reason=\"" + std::string(reasonKey(reason)) + "\">";
      out += "<text x=\"" + std::to_string(kLabelWidth - 8) + "\" y=\"" + std::to_string(y + 16) +
             "\" text-anchor=\"end\">" + escaped(reasonWords(reason)) + "</text>";
      out += "<rect class=\"bar\" x=\"" + std::to_string(kLabelWidth) + "\" y=\"" + std::to_string(y + 3) +
             "\" width=\"" + std::to_string(width) + "\" height=\"16\"/>";
      // The count stands 6 units right of its bar. The longest bar ends at 660, so its count
      // starts at 666 and has 70 units left in the width of 736.
      out += "<text x=\"" + std::to_string(kLabelWidth + width + 6) + "\" y=\"" + std::to_string(y + 16) + "\">" +
             std::to_string(n) + "</text></g>\n";
      y += kRow;
    }
    out += "</svg>\n<figcaption>Dropped declarations by reason (" + std::to_string(s.dropped) +
           " in all)</figcaption>\n</figure>\n";
  }
  out += "</section>\n";
  return out;
}

// A rule's prelude as each of its records shows it: every record of a
// selector group repeats the line, so a long group is cut.
std::string preludeShown(const RuleReport &rule) {
  // A length in bytes, not characters. A prelude of exactly 160 bytes is still shown whole.
  constexpr std::size_t kLongest = 160;
  if (rule.text.size() <= kLongest) return rule.text;
  // The cut moves back while the byte after it continues a UTF-8 character. When a two-byte
  // character fills bytes 159 and 160, the cut goes from 160 to 159 and the character is left out
  // whole. Reading the byte at `cut` is in range because the text is longer than kLongest here.
  std::size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(rule.text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return rule.text.substr(0, cut) + "\u2026 (" + counted(rule.selectors.size(), "selector") + ")";
}

// What became of declaration k of rule i in one record: the report's line,
// with the stored entries of this record alone when the rule gives several.
std::string fateIn(const ImportReport &report, const RecordRules &index, std::size_t i, std::size_t k,
                   std::size_t record) {
  const DeclarationReport &d = report.rules[i].declarations[k];
  // A dropped declaration needs no sorting out by record, and with a single record all the entries
  // are its own, so the report's wording fits as it is.
  if (d.fate == Fate::Dropped || index.recordsOfRule[i] <= 1) return fateText(d, false);
  const std::span<const StoredEntry *const> entries = index.storedIn(i, k, record);
  // The rule's declaration took effect elsewhere but not here. This is also a loss by losesIn(),
  // so the line is marked as one.
  if (entries.empty()) {
    std::size_t others = 0;
    const std::vector<const StoredEntry *> &all = index.storedByRecord[i][k];
    // Entries are sorted by record, so each change between neighbours starts another record:
    // records 2, 2, 5 count as 2. This record has no entries at this point, so all those counted
    // are others.
    for (std::size_t e = 0; e < all.size(); ++e) others += e == 0 || all[e]->record != all[e - 1]->record;
    return "stores nothing in this record (" + std::string(fateKey(d.fate)) + " in " + counted(others, "other record") + ")";
  }
  // The declaration as this record sees it: all but the other records' entries.
  DeclarationReport mine;
  // Only `stored` is narrowed to this record. The fate, the changes and the bytes removed are
  // those of the declaration as a whole. Notes are not copied, as reportLines() prints them on
  // lines of their own.
  mine.property = d.property;
  mine.value = d.value;
  mine.read = d.read;
  mine.bytesRemoved = d.bytesRemoved;
  mine.fate = d.fate;
  mine.changes = d.changes;
  for (const StoredEntry *e : entries) mine.stored.push_back(*e);
  return fateText(mine, false);
}

// The report's lines for one record: each of its rules, and under it each
// declaration with what became of it.
std::string reportLines(const ImportReport &report, const RecordRules &index, std::size_t record) {
  std::string out = "<ul class=\"lines\">\n";
  // `record` counts from 1 and must be a number in the report. The rules come in source order.
  for (std::size_t i : index.rules[record - 1]) {
    const RuleReport &rule = report.rules[i];
    out += "<li class=\"rule-line\">Rule at line " + std::to_string(rule.line) + ": <code>" +
           escaped(preludeShown(rule)) + "</code></li>\n";
    // k is used for the declaration's report and for its list of stored entries alike, which
    // relies on recordRules() keeping the two in step.
    for (std::size_t k = 0; k < rule.declarations.size(); ++k) {
      const DeclarationReport &d = rule.declarations[k];
      // The fate's key doubles as a class name that kPageStyle refers to ("changed", "dropped"),
      // so a change to the keys has to be made there too. "loss" is added independently: a
      // declaration can be "dropped loss" or just "dropped".
      std::string classes = std::string("declaration ") + fateKey(d.fate);
      if (losesIn(report, index, i, k, record)) classes += " loss";
      out += "<li class=\"" + classes + "\"><code>" + std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
             escaped(sourceText(d)) + "</code><br><span class=\"fate\">" + escaped(fateIn(report, index, i, k, record)) +
             "</span>";
      for (const std::string &note : d.notes) out += "<br>" + escaped(note);
      out += "</li>\n";
    }
  }
  out += "</ul>\n";
  return out;
}

std::string fieldsLine(const RecordReport &r) {
  std::string fields;
  // An empty `from` marks a field that no declaration set. A label "Size" with the value "12" and
  // no source reads "Size 12 (default)"; an empty value leaves out the blank as well.
  for (const ReportField &f : r.fields)
    appendJoined(fields, "; ", f.label + (f.value.empty() ? "" : " " + f.value) + (f.from.empty() ? " (default)" : ""));
  return "<p class=\"fields\">Record fields: " + (fields.empty() ? std::string("none") : escaped(fields)) + "</p>\n";
}

// The specimen element, in its frame, with `style` as its style attribute.
std::string frame(const char *side, bool character, const std::string &style) {
  // Declarations may hold quotes, as in font-family: "Arial", which would end the attribute early
  // if not escaped. An empty style writes no attribute at all.
  const std::string attribute = style.empty() ? "" : " style=\"" + escaped(style) + "\"";
  std::string out = "<div class=\"frame " + std::string(side) + "\">";
  // A character style is shown on a span amid plain words, so that it can be compared with the
  // text around it; any other kind styles a whole block.
  if (character) {
    out += "<div>" + std::string(kRunBefore) + "<span class=\"specimen\"" + attribute + ">" + std::string(kRunSample) +
           "</span>" + std::string(kRunAfter) + "</div>";
  } else {
    out += "<div class=\"specimen\"" + attribute + ">" + std::string(kParagraphSample) + "</div>";
  }
  out += "<div class=\"next\">" + std::string(kNextParagraph) + "</div></div>\n";
  return out;
}

// Points into the report's records, so the report must outlive the view and its record list must
// not change.
struct RecordView {
  const RecordReport *record = nullptr;
  std::size_t losses = 0;  // declarations that lose something in it
};

RecordView viewOf(const ImportReport &report, const RecordRules &index, const RecordReport &record) {
  RecordView view;
  view.record = &record;
  // The record's number is used directly as an index, so numbers must run from 1 to the count of
  // records.
  for (std::size_t i : index.rules[record.number - 1])
    for (std::size_t k = 0; k < report.rules[i].declarations.size(); ++k)
      if (losesIn(report, index, i, k, record.number)) ++view.losses;
  return view;
}

// Reads, for example, "Record 3, paragraph; 2 declarations with losses".
std::string recordFacts(const RecordView &view) {
  std::string facts = "Record " + std::to_string(view.record->number) + ", " + view.record->kind;
  facts += view.losses == 0 ? "; no losses" : "; " + counted(view.losses, "declaration") + " with losses";
  return "<p class=\"record-facts\">" + escaped(facts) + "</p>\n";
}

// `exported` must be the result for this same record; nothing here compares the two.
std::string specimen(const ImportReport &report, const RecordRules &index, const RecordView &view,
                     const ExportedRecord &exported) {
  const RecordReport &r = *view.record;
  const std::string anchor = recordAnchor(r.number);
  const bool character = r.kind == "character";
  std::string out = "<article class=\"record" + std::string(view.losses ? " losses" : "") + "\" id=\"" + anchor +
                    "\" data-record=\"" + std::to_string(r.number) + "\" aria-labelledby=\"" + anchor + "-title\">\n";
  out += "<h3 class=\"record-title\" id=\"" + anchor + "-title\"><a href=\"#" + anchor + "\">" + escaped(r.name) +
         "</a></h3>\n";
  out += recordFacts(view);
  out += "<div class=\"pair\">\n";
  out += "<figure class=\"half\"><figcaption class=\"half-title\">The sheet's declarations, as a browser reads them</figcaption>\n";
  // The sheet's declarations of the selector, but those that would load a file.
  std::string style, listed, leftOut;
  // All of the selector's rules go into one style attribute in source order, so the last
  // declaration of a property wins, as it would among separate rules with the same selector.
  for (std::size_t i : index.rules[r.number - 1])
    for (const std::string &d : index.declarations[i]) {
      // A declaration held back here is named below the specimen, so a reader can tell why the
      // left side lacks its effect.
      if (!loadsNothing(d)) {
        appendJoined(leftOut, "; ", d);
        continue;
      }
      appendJoined(style, " ", d + ";");
      appendJoined(listed, "\n", d + ";");
    }
  out += frame("source", character, style);
  out += "<div><pre class=\"css\">" + escaped(listed.empty() ? "(none)" : listed) + "</pre>";
  if (!leftOut.empty())
    out += "<p class=\"left-out\">Not set on the specimen, as it would load a file: <code>" + escaped(leftOut) +
           "</code></p>";
  out += "</div></figure>\n";
  out += "<figure class=\"half\"><figcaption class=\"half-title\">What the export writes for the record</figcaption>\n";
  out += frame("result", character, exported.declarations);
  // The text shown is the exporter's whole output for the record, selector and braces included,
  // while the frame above gets only the declarations cut out of it.
  out += "<div><pre class=\"css\">" +
         escaped(exported.css.empty() ? "(the export writes no rule for this record)" : exported.css) +
         "</pre></div></figure>\n";
  out += "</div>\n";
  out += reportLines(report, index, r.number);
  out += fieldsLine(r);
  out += "</article>\n";
  return out;
}

// A record without formatting: its name and the report's lines.
std::string plainRecord(const ImportReport &report, const RecordRules &index, const RecordView &view) {
  // The article has the same classes and attributes as in specimen(), so the page's filter and its
  // count of records cover both sorts.
  const RecordReport &r = *view.record;
  const std::string anchor = recordAnchor(r.number);
  std::string out = "<article class=\"record" + std::string(view.losses ? " losses" : "") + "\" id=\"" + anchor +
                    "\" data-record=\"" + std::to_string(r.number) + "\" aria-labelledby=\"" + anchor + "-title\">\n";
  out += "<h3 class=\"record-title\" id=\"" + anchor + "-title\"><a href=\"#" + anchor + "\">" + escaped(r.name) +
         "</a></h3>\n";
  out += recordFacts(view);
  out += reportLines(report, index, r.number);
  out += "</article>\n";
  return out;
}

// An entry carries the class "losses" under the same condition as its article, so that the filter
// hides the link and its target together.
std::string contents(const std::vector<RecordView> &views) {
  std::string out = "<nav aria-labelledby=\"contents-title\">\n<details>\n<summary id=\"contents-title\">"
                    "Records with a specimen (" + std::to_string(views.size()) + ")</summary>\n<ol class=\"toc-list\">\n";
  for (const RecordView &v : views)
    out += "<li" + std::string(v.losses ? " class=\"losses\"" : "") + "><a href=\"#" + recordAnchor(v.record->number) +
           "\">" + escaped(v.record->name) + "</a></li>\n";
  out += "</ol>\n</details>\n</nav>\n";
  return out;
}

}  // namespace

std::vector<std::string> bodyDeclarations(std::string_view body) {
  std::vector<std::string> out;
  for (std::size_t from = 0; from < body.size();) {
    const cssfilter::DeclarationCut cut = cssfilter::cutDeclaration<true>(body, from);
    const std::string_view text = body.substr(from, cut.end - from);
    // Moved on before the test below, so that a skipped piece still advances the loop.
    from = cut.next;
    if (cut.block || cut.badString || cut.colon == cssfilter::DeclarationCut::npos) continue;
    // The text with each comment outside strings made one space.
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::size_t end = i + 1;
      if (text[i] == '"' || text[i] == '\'') {
        end = cssfilter::stringEnd(text, i).end;
      } else if (text[i] == '\\') {
        // An escape takes the character after the backslash with it. The limit covers a backslash
        // that ends the text.
        end = std::min(i + 2, text.size());
      } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        const std::size_t close = text.find("*/", i + 2);
        i = close == std::string_view::npos ? text.size() : close + 1;
        piece += ' ';
        continue;
      }
      piece += text.substr(i, end - i);
      // One short of the end, since the loop's own ++i makes the last step.
      i = end - 1;
    }
    piece = trimmed(piece);
    if (!piece.empty()) out.push_back(std::move(piece));
  }
  return out;
}

// Takes a value or a whole declaration; callers here pass the latter. True means that no url(,
// src( or image-set( in it points outside the page, so it may be set on an element of the page.
bool loadsNothing(const std::string &value) {
  const std::string text = lowered(value);
  // image-set() may name a file by a plain string without url(), so any use of it counts as
  // loading, even one that holds only data: addresses.
  if (text.find("image-set(") != std::string::npos) return false;
  for (const char *function : {"url(", "src("}) {
    // Every occurrence is checked, since one that loads nothing may be followed by one that does,
    // as in a list of backgrounds.
    for (std::size_t at = text.find(function); at != std::string::npos; at = text.find(function, at + 1)) {
      // src( inside another name ("xsrc(") is not the function.
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-' ||
                     text[at - 1] == '_' || text[at - 1] == '\\'))
        continue;
      // Blanks and one opening quote may stand before the target: url( "data:...") is accepted,
      // url(img.png) is not. "#" refers to something within the page itself. A function cut off by
      // the end of the text leaves an empty target and counts as loading.
      std::size_t i = at + std::string_view(function).size();
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) ++i;
      const std::string_view target = std::string_view(text).substr(std::min(i, text.size()));
      if (!target.starts_with("data:") && !target.starts_with("#")) return false;
    }
  }
  return true;
}

std::vector<ExportedRecord> exportRecords(const ImportReport &report) {
  const DecodedBlock block = decodeStyleBlock(report.block);
  std::vector<ExportedRecord> out;
  out.reserve(block.records.size());
  for (const DecodedRecord &record : block.records) {
    // Each record is exported in a document of its own, so the output holds that record's text
    // alone and need not be split. Result i belongs to block.records[i], the order
    // writePreviewPage() counts on.
    const Bytes document = documentBlock(written::kDefaultVersion, {hostRecordFromImport(record, true)});
    const Bytes css = runExportToMemory(document);
    ExportedRecord e;
    const std::string text = ansiToUtf8(std::string_view(reinterpret_cast<const char *>(css.data()), css.size()));
    // Carriage returns are dropped, so the body can be split at "\n" alone.
    for (char c : text)
      if (c != '\r') e.css += c;
    // The names are escaped where a selector cannot carry them, so the
    // first "{" opens the body and the last "}" closes it.
    const std::size_t open = e.css.find('{'), close = e.css.rfind('}');
    // Without a pair of braces in the right order `declarations` stays empty, and `css` still
    // holds whatever the exporter wrote.
    if (open != std::string::npos && close != std::string::npos && close > open) {
      std::string_view body = std::string_view(e.css).substr(open + 1, close - open - 1);
      // Joins the body's lines with blanks to fit a style attribute: lines "  color: red;" and "
      // margin: 0;" give "color: red; margin: 0;".
      while (!body.empty()) {
        const std::size_t end = body.find('\n');
        const std::string line = trimmed(body.substr(0, end));
        if (!line.empty()) appendJoined(e.declarations, " ", line);
        // Needed for a last line without a line end: npos + 1 wraps to 0, so remove_prefix() would
        // take nothing away and the loop would not end.
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
      }
    }
    out.push_back(std::move(e));
  }
  return out;
}

// `exported` must come from exportRecords() on the same report. The page goes to the sink in
// pieces, one record at a time, so that it is not held in memory as a whole.
void writePreviewPage(const ImportReport &report, const std::vector<ExportedRecord> &exported, TextSink &page) {
  const RecordRules index = recordRules(report);
  std::vector<RecordView> withFormatting, without;
  for (const RecordReport &r : report.records)
    (r.formatting ? withFormatting : without).push_back(viewOf(report, index, r));
  // Counts records with at least one loss, not the lost declarations.
  std::size_t losses = 0;
  for (const auto *views : {&withFormatting, &without})
    for (const RecordView &v : *views) losses += v.losses ? 1 : 0;

  // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the whole name is kept;
  // "styles/a.css" gives "a.css".
  const std::string file = report.file.substr(report.file.find_last_of('/') + 1);
  const std::string root = rootDeclarations(report);
  // These belong on the html element: rem is measured from it, and the frames' "all: initial" does
  // not reset custom properties, so both reach the specimens. The page's own font sizes are
  // absolute, so a changed root size leaves them alone.
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\"" + (root.empty() ? "" : " style=\"" + escaped(root) + "\"") + ">\n";
  out += "<head>\n<meta charset=\"utf-8\">\n";
  // Nothing outside the page: no script, style, font or image but its own.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "script-src 'unsafe-inline'; img-src data:\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>" + escaped(file) + ": what the filter makes of each style</title>\n";
  out += "<style>" + std::string(kPageStyle) + "</style>\n</head>\n<body>\n";
  out += "<a class=\"skip\" href=\"#records\">Skip to the records</a>\n";
  out += "<header>\n<h1 class=\"page-title\">" + escaped(file) + "</h1>\n";
  out += "<p class=\"intro\">What the filter makes of each style of <code>" + escaped(report.file) +
         "</code>. Each record with formatting is shown twice: on the left with the declarations the sheet "
         "gives its selector, set on the specimen itself so that no other rule reaches it, as a browser reads "
         "them; on the right with the declarations the filter's export writes for the record its import made. "
         "Under them, what became of each declaration. The page's root carries the custom properties and the "
         "font size that the sheet gives <code>:root</code> and <code>html</code>, as a browser's root would.</p>\n";
  out += "</header>\n";
  out += summarySection(report);
  // kPageStyle and kPageScript refer to the ids "only-losses" and "shown" by name, so they must
  // change together.
  out += "<div class=\"controls\"><input type=\"checkbox\" id=\"only-losses\"> <label for=\"only-losses\">Only "
         "records with losses</label> (" + std::to_string(losses) + " of " + counted(report.records.size(), "record") +
         " lose a declaration or a part of one) <output id=\"shown\" for=\"only-losses\" aria-live=\"polite\"></output></div>\n";
  out += contents(withFormatting);
  out += "<main id=\"records\">\n<h2 class=\"section-title\">Records with formatting (" +
         std::to_string(withFormatting.size()) + ")</h2>\n";
  page << out;
  // Used for a record that has no counterpart in `exported`: its right-hand frame is unstyled and
  // the text below says that the export writes no rule.
  const ExportedRecord none;
  for (const RecordView &v : withFormatting) {
    const std::size_t i = v.record->number - 1;
    page << specimen(report, index, v, i < exported.size() ? exported[i] : none);
  }
  if (!without.empty()) {
    page << "<h2 class=\"section-title\">Records without formatting (" + std::to_string(without.size()) + ")</h2>\n";
    for (const RecordView &v : without) page << plainRecord(report, index, v);
  }
  // The script stands after the records because it counts them as soon as it runs.
  page << "</main>\n<script>" << kPageScript << "</script>\n</body>\n</html>\n";
}

}  // namespace cssfilter_cli

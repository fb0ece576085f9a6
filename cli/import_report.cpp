#include "import_report.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <tuple>

#include "block_format.h"
#include "css/properties.h"
#include "css/value_check.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

using cssfilter::ImportDiagnostics;
using cssfilter::PassedOver;
using cssfilter::PropertyId;
using cssfilter::RecordField;
using cssfilter::ValueChange;

// The report's word for a record field: the dump's, and for a part of a
// table cell's CellExtension "cell." and the part's.
std::string fieldLabel(host::RecordFieldId id) {
  const host::FieldRow &row = host::fieldRow(id);
  return row.place == host::FieldPlace::Cell ? std::string("cell.") + row.key : std::string(row.key);
}

std::string lowered(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string propertyName(PropertyId id) {
  const char *name = cssfilter::propertyNameFromId(id);
  return name ? name : "property " + std::to_string(id);
}

const char *changeKey(ValueChange change) {
  switch (change) {
    case ValueChange::None: return "";
    case ValueChange::Clamped: return "clamped";
    case ValueChange::Rounded: return "rounded";
    case ValueChange::Truncated: return "truncated";
    case ValueChange::FirstFamilyKept: return "first-family-kept";
    case ValueChange::GenericMapped: return "generic-family-mapped";
  }
  return "";
}

// The text with its ends trimmed and each other whitespace byte a space
// (runs kept as written).
std::string asWritten(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  std::string out(text);
  for (char &c : out)
    if (space(c)) c = ' ';
  return out;
}

// What the resolving step could not resolve, in words.
std::string unresolvedWords(cssfilter::Unresolved why, const std::string &name) {
  using cssfilter::Unresolved;
  switch (why) {
    case Unresolved::NoColour: return "no colour (transparent, or alpha 0), which only a background can be";
    case Unresolved::CurrentColour: return "currentColor, the text's own colour, which no field holds";
    case Unresolved::FunctionFamily: return "a function, not a family name";
    case Unresolved::Percentage: return "a percentage in a math function, of a box the filter does not know";
    case Unresolved::RelativeUnit: return "a unit of the window or of the glyphs (vw, vh, ex, ch, ...)";
    case Unresolved::UnknownUnit: return "an unknown unit";
    case Unresolved::NotArithmetic: return "a math function that is not arithmetic over numbers and lengths";
    case Unresolved::MixedTypes: return "a number and a length mixed in a math function";
    case Unresolved::DivisionByZero: return "a division by zero";
    case Unresolved::NotALength: return "a number where a length is wanted";
    case Unresolved::UndefinedVariable:
      return name + " has no value (no rule in reach declares it, or its own var() fails), and there is no fallback";
    case Unresolved::VariableCycle: return name + " refers back to itself";
    case Unresolved::MalformedVariable: return "var() without a --name or its \")\"";
    case Unresolved::TooLong: return "the substituted text grows too long";
    case Unresolved::EmptyValue: return "nothing is left once var() is replaced";
  }
  return "";
}

// Whitespace runs shrunk to one space, ends trimmed.
std::string shrunk(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// What the parse refused of a declaration, in words: each refused longhand
// with what the check wanted, and the shorthand parts no longhand took.
struct RefusalWords {
  std::string refused;
  std::string parts;
};

// The reason a declaration that kept no longhand gives.
void explainNothingKept(DeclarationReport &d, bool refused, const RefusalWords &words) {
  if (refused) {
    d.reason = d.bytesRemoved ? DropReason::CharactersRemoved : DropReason::ValueRefused;
    d.detail = words.refused;
    if (!words.parts.empty()) d.detail += "; no part took " + words.parts;
  } else {
    d.reason = DropReason::ShorthandPartRefused;
    d.detail = words.parts.empty() ? "nothing to keep" : "no part took " + words.parts;
  }
}

// The import's own observer: keeps what it is told, in the import's terms
// (longhand numbers, selector ids, record numbers), for build() to turn into
// the report.
class Collector final : public ImportDiagnostics {
 public:
  // ---- what the parse says ----
  void textStarted(std::string_view text) override {
    text_.assign(text);
    lineStarts_.assign(1, 0);
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (text_[i] == '\n') lineStarts_.push_back(i + 1);
  }
  void passedOver(PassedOver what, std::size_t begin, std::size_t end) override {
    // The scan may start a piece at the blanks after a comment.
    end = std::min(end, text_.size());
    while (begin < end && std::isspace(static_cast<unsigned char>(text_[begin]))) ++begin;
    RuleReport piece;
    switch (what) {
      case PassedOver::StrayText: piece.kind = PieceKind::StrayText; break;
      case PassedOver::AtRuleStatement: piece.kind = PieceKind::AtStatement; break;
      case PassedOver::AtRuleBlock: piece.kind = PieceKind::AtRule; break;
      case PassedOver::UnfinishedPrelude: piece.kind = PieceKind::UnfinishedPrelude; break;
      case PassedOver::BodyWithoutSelector: piece.kind = PieceKind::BodyWithoutSelector; break;
    }
    place(piece, begin, end);
    std::string_view text = std::string_view(text_).substr(std::min(begin, text_.size()));
    text = text.substr(0, std::min(end - std::min(end, begin), text.size()));
    if (piece.kind == PieceKind::AtRule) text = text.substr(0, text.find('{'));
    std::string words = shrunk(text);
    if (words.size() > 60) words = words.substr(0, 57) + "...";
    piece.text = ansiToUtf8(words);
    rules_.push_back(std::move(piece));
    states_.emplace_back();
  }
  void atRuleBlockEntered(std::size_t begin, std::size_t open) override {
    while (begin < open && std::isspace(static_cast<unsigned char>(text_[begin]))) ++begin;
    RuleReport piece;
    piece.kind = PieceKind::AtRuleRead;
    place(piece, begin, open);
    std::string words = shrunk(std::string_view(text_).substr(begin, open - begin));
    if (words.size() > 60) words = words.substr(0, 57) + "...";
    piece.text = ansiToUtf8(words);
    openBlocks_.push_back(rules_.size());
    rules_.push_back(std::move(piece));
    states_.emplace_back();
  }
  void atRuleBlockLeft(std::size_t end) override {
    if (openBlocks_.empty()) return;
    rules_[openBlocks_.back()].endLine = lineColumn(end > 0 ? end - 1 : 0).first;
    openBlocks_.pop_back();
  }
  void ruleStarted(std::string_view prelude, std::size_t offset) override {
    RuleReport rule;
    rule.kind = PieceKind::Rule;
    place(rule, offset, offset + prelude.size());
    rule.text = ansiToUtf8(shrunk(prelude));
    rules_.push_back(std::move(rule));
    states_.emplace_back();
  }
  void selectorNamed(std::string_view name, std::size_t begin, std::size_t end) override {
    SelectorReport s;
    s.name = ansiToUtf8(name);
    end = std::min(end, text_.size());
    while (begin < end && std::isspace(static_cast<unsigned char>(text_[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text_[end - 1]))) --end;
    std::tie(s.line, s.column) = lineColumn(begin);
    if (holdsReplaced(begin, end)) s.written = shrunk(writtenText(begin, end, s.replaced));
    rules_.back().selectors.push_back(std::move(s));
  }
  void characterReplaced(std::size_t offset, char32_t character) override {
    replaced_.emplace_back(offset, character);
  }
  void bodyStarted(std::string_view body, const cssfilter::TokenSourceMap &map) override {
    map_ = &map;
    bodySize_ = body.size();
    if (!body.empty()) {
      const std::size_t begin = std::min(map.textOffset(0), text_.size());
      const std::size_t end = std::min(map.textOffset(body.size() - 1) + 1, text_.size());
      if (end > begin) rules_.back().body = ansiToUtf8(std::string_view(text_).substr(begin, end - begin));
    }
  }
  void declarationCut(std::string_view name, std::string_view value, std::size_t bodyBegin,
                      std::size_t bodyEnd, bool bytesRemoved) override {
    const std::size_t begin = map_->textOffset(bodyBegin);
    const std::size_t end =
        bodyEnd < bodySize_ ? map_->textOffset(bodyEnd) : map_->textOffset(bodySize_ - 1) + 1;
    DeclarationReport d;
    auto [line, column] = lineColumn(begin);
    d.line = line;
    d.column = column;
    d.property = ansiToUtf8(name);
    std::string_view written = std::string_view(text_).substr(begin, end > begin ? end - begin : 0);
    const std::size_t colon = written.find(':');
    written = colon == std::string_view::npos ? std::string_view() : written.substr(colon + 1);
    d.value = ansiToUtf8(asWritten(written));
    d.read = ansiToUtf8(value);
    d.bytesRemoved = bytesRemoved;
    if (holdsReplaced(begin, end)) {
      // As written, with the characters the code page lacks.
      writtenText(begin, end, d.replaced);
      std::vector<std::string> same;
      if (colon != std::string_view::npos) d.value = shrunk(writtenText(begin + colon + 1, end, same));
    }
    rules_.back().declarations.push_back(std::move(d));
    states_.back().emplace_back();
  }
  void unknownProperty() override { current().unknown = true; }
  void emptyValue() override { current().empty = true; }
  void customPropertyKept(std::string_view, std::uint32_t index) override {
    current().custom = true;
    owners_[index] = {rules_.size() - 1, rules_.back().declarations.size() - 1, 0};
  }
  void declarationDeferred(PropertyId id, std::uint32_t index) override {
    current().deferred = true;
    owners_[index] = {rules_.size() - 1, rules_.back().declarations.size() - 1, id};
  }
  void deferredStarted(std::uint32_t index) override {
    const auto owner = owners_.find(index);
    if (owner != owners_.end()) resolving_ = owner->second;
  }
  void deferredEnded() override { resolving_.reset(); }
  void valueResolved(PropertyId id, std::string_view from, std::string_view to) override {
    current().resolutions.push_back({id, ansiToUtf8(from), ansiToUtf8(to)});
  }
  void valueUnresolved(PropertyId id, std::string_view value, cssfilter::Unresolved why,
                       std::string_view variable) override {
    current().unresolved.push_back({id, ansiToUtf8(value), why, ansiToUtf8(variable)});
  }
  void variableSubstituted(std::string_view name, std::uint32_t entry, std::string_view text) override {
    current().variables.push_back({ansiToUtf8(name), entry, ansiToUtf8(text)});
  }
  void valueRefused(PropertyId id, std::string_view value) override {
    current().refused.emplace_back(id, ansiToUtf8(value));
  }
  void shorthandPartDropped(std::string_view part) override {
    current().parts.push_back(ansiToUtf8(part));
  }
  void valueChanged(ValueChange change) override { current().changes.push_back(change); }
  void longhandKept(PropertyId id, std::string_view value, std::uint32_t index) override {
    if (longhands_.size() <= index) longhands_.resize(index + 1);
    if (resolving_) {
      longhands_[index] = {resolving_->rule, resolving_->declaration, id};
    } else {
      longhands_[index] = {rules_.size() - 1, rules_.back().declarations.size() - 1, id};
    }
    current().longhands.push_back(index);
  }
  void selectorAdded(std::uint32_t id) override {
    ruleSelectorIds_[rules_.size() - 1].push_back(id);
    firstRule_.emplace(id, rules_.size() - 1);
  }
  void ruleEnded(bool kept) override {
    map_ = nullptr;
    RuleReport &rule = rules_.back();
    if (!kept) rule.noRecord = "empty body";
  }

  // ---- what the record assembly says ----
  void recordStarted(std::uint32_t selector, std::uint32_t record) override {
    current_ = Record{};
    current_.selector = selector;
    current_.number = record + 1;
    selectorRecord_[selector] = record + 1;
  }
  void recordRefused(std::uint32_t selector, NoRecord why) override {
    selectorRefused_[selector] = why == NoRecord::Duplicate ? "duplicate" : "unusable-name";
  }
  void longhandMerged(std::uint32_t index) override {
    const PropertyId id = longhands_[index].id;
    auto [at, added] = current_.winners.emplace(id, index);
    if (!added) {
      outcomes_[{at->second, current_.number}] = {Outcome::Overridden, index, "", {}};
      at->second = index;
    }
  }
  void fieldStored(const RecordField &field, std::span<const PropertyId> from,
                   ValueChange change) override {
    Note note{field, fieldLabel(field.field), {}, change};
    for (PropertyId id : from) {
      auto winner = current_.winners.find(id);
      if (winner != current_.winners.end()) note.longhands.push_back(winner->second);
    }
    for (Note &earlier : current_.notes) {
      if (earlier.where.field != field.field) continue;
      if (field.kind == RecordField::SubRecord && earlier.where.index != field.index) continue;
      for (std::uint32_t l : earlier.longhands) current_.writtenOver.push_back({l, note.label, note.longhands});
      earlier = std::move(note);
      return;
    }
    current_.notes.push_back(std::move(note));
  }
  void recordEnded() override {
    std::set<std::uint32_t> stored;
    for (std::size_t k = 0; k < current_.notes.size(); ++k)
      for (std::uint32_t l : current_.notes[k].longhands) {
        Outcome &o = outcomes_[{l, current_.number}];
        if (!stored.count(l)) o = {Outcome::Stored, 0, "", {}};
        stored.insert(l);
        o.notes.push_back(k);
      }
    for (const Over &w : current_.writtenOver) {
      std::string by;
      for (std::uint32_t l : w.by) appendJoined(by, ", ", propertyName(longhands_[l].id));
      if (stored.count(w.longhand)) {
        // Another of its fields holds it still.
        if (outcomes_[{w.longhand, current_.number}].kind == Outcome::Stored)
          partlyWrittenOver_[{w.longhand, current_.number}] = w.label + (by.empty() ? "" : " from " + by);
        continue;
      }
      outcomes_[{w.longhand, current_.number}] = {Outcome::WrittenOver, w.by.empty() ? 0 : w.by.front(),
                                                  w.label + (by.empty() ? "" : " from " + by), {}};
      stored.insert(w.longhand);
    }
    for (auto [id, l] : current_.winners)
      if (!stored.count(l)) outcomes_[{l, current_.number}] = {Outcome::Unmapped, 0, "", {}};
    records_.push_back(std::move(current_));
  }

  ImportReport build(const std::string &file, Bytes block);

 private:
  struct Resolution {
    PropertyId id;
    std::string from, to;
  };
  struct Failure {
    PropertyId id;
    std::string value;
    cssfilter::Unresolved why;
    std::string variable;  // the custom property var() failed on
  };
  struct Substituted {
    std::string name;
    std::uint32_t entry;
    std::string text;
  };
  struct DeclState {
    bool unknown = false;
    bool empty = false;     // no value
    bool custom = false;    // a custom property
    bool deferred = false;  // resolved record by record
    std::vector<std::pair<PropertyId, std::string>> refused;
    std::vector<std::string> parts;
    std::vector<ValueChange> changes;
    std::vector<std::uint32_t> longhands;
    std::vector<Resolution> resolutions;
    std::vector<Failure> unresolved;
    std::vector<Substituted> variables;
  };
  struct Longhand {
    std::size_t rule = 0, declaration = 0;
    PropertyId id = 0;
  };
  struct Note {
    RecordField where;
    std::string label;
    std::vector<std::uint32_t> longhands;
    ValueChange change;
  };
  struct Over {
    std::uint32_t longhand;
    std::string label;
    std::vector<std::uint32_t> by;
  };
  struct Record {
    std::uint32_t selector = 0;
    std::size_t number = 0;
    std::map<PropertyId, std::uint32_t> winners;
    std::vector<Note> notes;
    std::vector<Over> writtenOver;
  };
  struct Outcome {
    enum Kind { Stored, Overridden, WrittenOver, Unmapped } kind = Unmapped;
    std::uint32_t by = 0;  // Overridden: the longhand that won
    std::string detail;
    std::vector<std::size_t> notes;  // Stored: the record's notes that name it
  };

  // The declaration the events are about: the one just cut, or while a
  // record is merged, the deferred one being resolved for it.
  DeclState &current() {
    return resolving_ ? states_[resolving_->rule][resolving_->declaration] : states_.back().back();
  }
  // Whether text [begin, end) holds a character the code page lacks.
  bool holdsReplaced(std::size_t begin, std::size_t end) const {
    auto at = std::lower_bound(replaced_.begin(), replaced_.end(), std::pair<std::size_t, char32_t>(begin, 0));
    return at != replaced_.end() && at->first < end;
  }
  // Text [begin, end) as the sheet writes it, in UTF-8: the characters the
  // code page lacks (added to `lacked`) in place of its default character.
  std::string writtenText(std::size_t begin, std::size_t end, std::vector<std::string> &lacked) const {
    std::string out;
    auto at = std::lower_bound(replaced_.begin(), replaced_.end(), std::pair<std::size_t, char32_t>(begin, 0));
    for (std::size_t i = begin; i < end && i < text_.size();) {
      if (at != replaced_.end() && at->first == i) {
        const std::string character = utf8Of(at->second);
        out += character;
        if (std::find(lacked.begin(), lacked.end(), character) == lacked.end()) lacked.push_back(character);
        ++i;
        ++at;
        continue;
      }
      out += ansiToUtf8(std::string_view(text_).substr(i, 1));
      ++i;
    }
    return out;
  }
  void markCollapses();
  std::pair<std::size_t, std::size_t> lineColumn(std::size_t offset) const {
    auto at = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(at - lineStarts_.begin());
    return {line, offset - lineStarts_[line - 1] + 1};
  }
  void place(RuleReport &piece, std::size_t begin, std::size_t end) const {
    auto [line, column] = lineColumn(begin);
    piece.line = line;
    piece.column = column;
    piece.endLine = lineColumn(end > begin ? end - 1 : begin).first;
  }
  // What became of a declaration's longhands in the records of its rule.
  struct Fates {
    bool anyStored = false;
    std::set<std::uint32_t> stored;  // longhands that some field holds
    std::optional<Outcome> firstOther;
    std::optional<Outcome> firstOverride;
  };

  void resolve(DeclarationReport &d, const DeclState &state, const std::vector<std::size_t> &records,
               const std::string &ruleNoRecord);
  Fates gatherFates(DeclarationReport &d, const DeclState &state, const std::vector<std::size_t> &records);
  void addStored(DeclarationReport &d, std::uint32_t longhand, std::size_t record, const Outcome &outcome);
  void markStored(DeclarationReport &d, const DeclState &state, const Fates &fates, const RefusalWords &words) const;
  void explainNotStored(DeclarationReport &d, const Fates &fates) const;
  std::vector<RecordReport> buildRecords(const DecodedBlock &decoded);
  void explainResolution(DeclarationReport &d, const DeclState &state) const;
  std::string unresolvedText(const DeclarationReport &d, const DeclState &state) const;
  std::vector<std::size_t> placeSelectors(std::size_t ruleIndex);
  std::string fieldValue(const DecodedRecord &record, const Note &note) const;

  std::string text_;
  std::vector<std::pair<std::size_t, char32_t>> replaced_;  // offset, character; in text order
  std::vector<std::size_t> lineStarts_{0};
  const cssfilter::TokenSourceMap *map_ = nullptr;
  std::size_t bodySize_ = 0;
  std::vector<RuleReport> rules_;
  std::vector<std::vector<DeclState>> states_;
  std::vector<Longhand> longhands_;
  std::map<std::size_t, std::vector<std::uint32_t>> ruleSelectorIds_;
  std::map<std::uint32_t, std::size_t> firstRule_;
  std::map<std::uint32_t, std::size_t> selectorRecord_;
  std::map<std::uint32_t, std::string> selectorRefused_;
  Record current_;
  std::vector<Record> records_;
  std::map<std::pair<std::uint32_t, std::size_t>, Outcome> outcomes_;
  std::vector<std::vector<std::string>> noteValues_;  // by record, by note
  std::map<std::pair<std::uint32_t, std::size_t>, std::string> partlyWrittenOver_;
  std::map<std::uint32_t, Longhand> owners_;  // custom and deferred entries: their declarations
  std::optional<Longhand> resolving_;
  std::vector<std::size_t> openBlocks_;  // at-rule blocks being read, by piece
};

// The dump's text for the field a note names: the text of the decoded
// field, or of each of its parts with its key (the flow flags), or else the
// number it holds.
std::string Collector::fieldValue(const DecodedRecord &record, const Note &note) const {
  const host::FieldRow &row = host::fieldRow(note.where.field);
  auto textOf = [&](const std::vector<Field> &fields) -> std::optional<std::string> {
    for (const Field &f : fields)
      if (f.id == row.id) return f.text;
    std::optional<std::string> parts;
    for (const Field &f : fields) {
      if (!f.id || host::fieldRow(*f.id).group != row.id) continue;
      if (!parts) parts.emplace();
      if (!f.quiet) appendJoined(*parts, ", ", f.key + " " + f.text);
    }
    return parts;
  };
  switch (row.place) {
    case host::FieldPlace::Fixed: {
      if (auto text = textOf(record.fields)) return *text;
      if (row.form != host::FieldForm::Number) return "";
      ByteReader raw(record.raw, "record");
      const std::uint32_t v = row.width == 1 ? raw.u8(row.offset) : row.width == 2 ? raw.u16(row.offset)
                                                                                   : raw.u32(row.offset);
      return std::to_string(v);
    }
    case host::FieldPlace::Cell:
    case host::FieldPlace::SubRecord: {
      if (note.where.index >= record.subRecords.size()) return "";
      const DecodedSubRecord &sub = record.subRecords[note.where.index];
      if (row.place == host::FieldPlace::Cell) return textOf(sub.cell).value_or("");
      std::string text;
      for (const Field &f : sub.fields)
        if (f.shown != Shown::Code && f.shown != Shown::Cell) appendJoined(text, " ", f.text);
      return text;
    }
  }
  return "";
}

void Collector::resolve(DeclarationReport &d, const DeclState &state,
                        const std::vector<std::size_t> &records, const std::string &ruleNoRecord) {
  for (ValueChange c : state.changes) d.changes.push_back(changeKey(c));
  if (state.unknown) {
    d.reason = DropReason::UnknownProperty;
    return;
  }
  if (state.custom) {
    d.reason = DropReason::CustomProperty;
    return;
  }
  if (state.empty) {
    d.reason = DropReason::EmptyValue;
    return;
  }
  explainResolution(d, state);
  RefusalWords words;
  for (const auto &[id, value] : state.refused)
    appendJoined(words.refused, "; ", propertyName(id) + " \"" + value + "\" (wanted " +
                                          cssfilter::valueSyntax(id).words + ")");
  for (const std::string &p : state.parts) appendJoined(words.parts, ", ", "\"" + p + "\"");

  const std::string unresolved = unresolvedText(d, state);
  if (state.longhands.empty()) {
    if (state.deferred && records.empty()) {
      d.reason = DropReason::NoRecord;
      d.detail = ruleNoRecord;
    } else if (!unresolved.empty() && state.refused.empty()) {
      d.reason = DropReason::Unresolved;
      d.detail = unresolved;
    } else {
      explainNothingKept(d, !state.refused.empty(), words);
      if (!unresolved.empty()) d.detail += "; not resolved: " + unresolved;
    }
    return;
  }
  if (!unresolved.empty()) d.notes.push_back("not resolved: " + unresolved);
  if (records.empty()) {
    d.reason = DropReason::NoRecord;
    d.detail = ruleNoRecord;
    return;
  }
  const Fates fates = gatherFates(d, state, records);
  // A declaration whose only field is the display sub-record it is not the
  // display of: its value made the record a table cell and went nowhere.
  const bool onlyClassified =
      fates.anyStored && d.property != "display" &&
      std::all_of(d.stored.begin(), d.stored.end(), [](const StoredEntry &e) { return e.field == "display"; });
  if (onlyClassified) {
    d.reason = DropReason::OnlyClassified;
    d.detail = "the record became a table cell";
    d.stored.clear();
    d.changes.clear();
    return;
  }
  if (fates.anyStored) return markStored(d, state, fates, words);
  explainNotStored(d, fates);
}

// How the resolving step came to the declaration's values: each var() with
// what replaced it and where from, each longhand value it rewrote.
void Collector::explainResolution(DeclarationReport &d, const DeclState &state) const {
  auto add = [&](std::string text) {
    if (std::find(d.resolved.begin(), d.resolved.end(), text) == d.resolved.end())
      d.resolved.push_back(std::move(text));
  };
  for (const Substituted &v : state.variables) {
    std::string text = "var(" + v.name + ") -> " + (v.text.empty() ? "(nothing)" : v.text);
    const auto owner = owners_.find(v.entry);
    if (owner == owners_.end()) {
      text += ", its fallback";
    } else {
      const RuleReport &rule = rules_[owner->second.rule];
      text += ", from " + rule.text + " at line " +
              std::to_string(rule.declarations[owner->second.declaration].line);
    }
    add(std::move(text));
  }
  for (const Resolution &r : state.resolutions) {
    // The declaration's own value once var() is replaced (which the var()
    // notes tell), or a longhand's.
    const std::string name = propertyName(r.id);
    if (lowered(r.from).find("var(") != std::string::npos) continue;
    add((name == lowered(d.property) ? "" : name + ": ") + r.from + " -> " + r.to);
  }
}

std::string Collector::unresolvedText(const DeclarationReport &d, const DeclState &state) const {
  std::string text;
  for (const Failure &f : state.unresolved) {
    const std::string name = propertyName(f.id);
    std::string piece = (name == lowered(d.property) ? "" : name + " ") + "\"" + f.value + "\": " +
                        unresolvedWords(f.why, f.variable);
    if (text.find(piece) == std::string::npos) appendJoined(text, "; ", piece);
  }
  return text;
}

Collector::Fates Collector::gatherFates(DeclarationReport &d, const DeclState &state,
                                        const std::vector<std::size_t> &records) {
  Fates fates;
  for (std::uint32_t l : state.longhands)
    for (std::size_t r : records) {
      auto at = outcomes_.find({l, r});
      if (at == outcomes_.end()) continue;
      const Outcome &o = at->second;
      if (o.kind == Outcome::Stored) {
        fates.anyStored = true;
        addStored(d, l, r, o);
        fates.stored.insert(l);
      } else if (o.kind == Outcome::Overridden) {
        if (!fates.firstOverride) fates.firstOverride = o;
      } else if (!fates.firstOther) {
        fates.firstOther = o;
      }
    }
  return fates;
}

// The stored entries of longhand `longhand` in record `record` (one per
// field; a field that several longhands of the declaration wrote names them
// all), and a note when one of its fields was written again.
void Collector::addStored(DeclarationReport &d, std::uint32_t longhand, std::size_t r, const Outcome &o) {
  for (std::size_t k : o.notes) {
    const std::string name = propertyName(longhands_[longhand].id);
    auto same = std::find_if(d.stored.begin(), d.stored.end(),
                             [&](const StoredEntry &e) { return e.record == r && e.note == k; });
    if (same != d.stored.end()) {
      appendJoined(same->longhand, ", ", name);
      continue;
    }
    const Note &n = records_[r - 1].notes[k];
    StoredEntry e;
    e.record = r;
    e.field = n.label;
    e.value = noteValues_[r - 1][k];
    e.longhand = name;
    e.change = changeKey(n.change);
    e.note = k;
    d.stored.push_back(std::move(e));
  }
  if (auto over = partlyWrittenOver_.find({longhand, r}); over != partlyWrittenOver_.end()) {
    std::string note = "written again: " + over->second;
    if (std::find(d.notes.begin(), d.notes.end(), note) == d.notes.end()) d.notes.push_back(note);
  }
}

// A declaration that stored something: stored or changed, and notes for
// what of it was refused or set nothing.
void Collector::markStored(DeclarationReport &d, const DeclState &state, const Fates &fates,
                           const RefusalWords &words) const {
  for (const StoredEntry &e : d.stored)
    if (!e.change.empty() && std::find(d.changes.begin(), d.changes.end(), e.change) == d.changes.end())
      d.changes.push_back(e.change);
  if (d.bytesRemoved) d.changes.push_back("characters-removed");
  d.fate = d.changes.empty() ? Fate::Stored : Fate::Changed;
  if (!words.refused.empty()) d.notes.push_back("refused: " + words.refused);
  if (!words.parts.empty()) d.notes.push_back("no part took " + words.parts);
  std::string idle;
  for (std::uint32_t l : state.longhands)
    if (!fates.stored.count(l)) appendJoined(idle, ", ", propertyName(longhands_[l].id));
  if (!idle.empty()) d.notes.push_back("set nothing: " + idle);
}

// A declaration whose longhands some record kept but no field holds: the
// reason of the first that was not overridden, else of the first override.
void Collector::explainNotStored(DeclarationReport &d, const Fates &fates) const {
  if (fates.firstOther) {
    if (fates.firstOther->kind == Outcome::WrittenOver) {
      d.reason = DropReason::WrittenOver;
      d.detail = fates.firstOther->detail;
    } else {
      d.reason = DropReason::NotMapped;
    }
  } else if (fates.firstOverride) {
    d.reason = DropReason::Overridden;
    const Longhand &by = longhands_[fates.firstOverride->by];
    const DeclarationReport &winner = rules_[by.rule].declarations[by.declaration];
    d.detail = "by line " + std::to_string(winner.line) + " (" + winner.property + ")";
  } else {
    d.reason = DropReason::NotMapped;
  }
  d.changes.clear();
}

// The records, with the values dump shows.
std::vector<RecordReport> Collector::buildRecords(const DecodedBlock &decoded) {
  std::vector<RecordReport> records;
  for (const Record &rec : records_) {
    RecordReport out;
    out.number = rec.number;
    out.selector = rec.selector;
    const DecodedRecord *decodedRecord =
        rec.number <= decoded.records.size() ? &decoded.records[rec.number - 1] : nullptr;
    if (decodedRecord) {
      out.name = decodedRecord->name;
      const char *kind = kindWord(decodedRecord->kind);
      out.kind = kind ? kind : "kind " + std::to_string(decodedRecord->kind);
    }
    noteValues_.resize(rec.number);
    for (const Note &n : rec.notes) {
      ReportField f;
      f.where = n.where;
      f.label = n.label;
      f.change = changeKey(n.change);
      if (decodedRecord) f.value = fieldValue(*decodedRecord, n);
      noteValues_[rec.number - 1].push_back(f.value);
      for (std::uint32_t l : n.longhands)
        f.from.push_back({longhands_[l].rule, longhands_[l].declaration, propertyName(longhands_[l].id)});
      out.formatting = out.formatting || !f.from.empty();
      out.fields.push_back(std::move(f));
    }
    records.push_back(std::move(out));
  }
  return records;
}

// The record and status of each selector of rule `i`; the records the
// rule's declarations go into, each once, in the order of its selectors.
std::vector<std::size_t> Collector::placeSelectors(std::size_t i) {
  RuleReport &rule = rules_[i];
  std::vector<std::size_t> records;
  auto ids = ruleSelectorIds_.find(i);
  if (rule.kind != PieceKind::Rule) return records;
  if (ids == ruleSelectorIds_.end()) {
    for (SelectorReport &s : rule.selectors) s.status = "no-record";
    return records;
  }
  std::set<std::uint32_t> named;
  for (std::size_t k = 0; k < rule.selectors.size() && k < ids->second.size(); ++k) {
    SelectorReport &s = rule.selectors[k];
    const std::uint32_t id = ids->second[k];
    auto refused = selectorRefused_.find(id);
    auto record = selectorRecord_.find(id);
    const bool repeated = !named.insert(id).second;
    if (repeated) {
      // The group named the text before: the same record, merged once.
      s.status = "repeated";
      if (record != selectorRecord_.end()) s.record = record->second;
    } else if (refused != selectorRefused_.end()) {
      s.status = refused->second;
    } else if (record != selectorRecord_.end()) {
      s.record = record->second;
      if (std::find(records.begin(), records.end(), record->second) == records.end())
        records.push_back(record->second);
      const std::size_t first = firstRule_[id];
      if (first == i) {
        s.status = "new";
      } else {
        s.status = "earlier";
        s.earlierLine = rules_[first].line;
      }
    }
  }
  return records;
}

// The counts of the closing summary.
ReportSummary summarize(const ImportReport &report) {
  ReportSummary s;
  std::map<std::string, std::size_t> droppedProperties;
  for (const RuleReport &rule : report.rules) {
    switch (rule.kind) {
      case PieceKind::Rule: ++s.rules; break;
      case PieceKind::AtRule: ++s.atRules; break;
      case PieceKind::AtRuleRead: ++s.atRulesRead; break;
      case PieceKind::AtStatement: ++s.atStatements; break;
      case PieceKind::StrayText: ++s.strayTexts; break;
      case PieceKind::UnfinishedPrelude: ++s.unfinished; break;
      case PieceKind::BodyWithoutSelector: ++s.bodiesWithoutSelector; break;
    }
    if (rule.kind == PieceKind::Rule && !rule.noRecord.empty()) ++s.rulesWithoutRecord;
    for (const SelectorReport &sel : rule.selectors) {
      ++s.selectors;
      if (sel.status == "earlier") ++s.selectorsOfEarlierRecords;
      if (sel.status == "duplicate") ++s.duplicateSelectors;
      if (sel.status == "unusable-name") ++s.unusableSelectors;
    }
    for (const DeclarationReport &d : rule.declarations) {
      ++s.declarations;
      if (d.reason != DropReason::UnknownProperty && d.reason != DropReason::CustomProperty) {
        ++s.inVocabulary;
        if (d.fate != Fate::Dropped) ++s.landed;
      }
      switch (d.fate) {
        case Fate::Stored: ++s.stored; break;
        case Fate::Changed:
          ++s.changed;
          for (const std::string &c : d.changes) ++s.changes[c];
          break;
        case Fate::Dropped:
          ++s.dropped;
          ++s.droppedBy[d.reason];
          ++droppedProperties[d.property];
          break;
      }
    }
  }
  s.records = report.records.size();
  for (const RecordReport &r : report.records)
    if (r.formatting) ++s.recordsWithFormatting;
  s.topDropped.assign(droppedProperties.begin(), droppedProperties.end());
  std::stable_sort(s.topDropped.begin(), s.topDropped.end(),
                   [](const auto &a, const auto &b) { return a.second > b.second; });
  if (s.topDropped.size() > 10) s.topDropped.resize(10);
  return s;
}

// Each selector whose record another selector made that is written
// otherwise: the code page made the two the same name.
void Collector::markCollapses() {
  std::map<std::size_t, const SelectorReport *> first;  // by record
  for (RuleReport &rule : rules_)
    for (SelectorReport &s : rule.selectors) {
      if (!s.record) continue;
      auto [at, added] = first.emplace(*s.record, &s);
      if (added) continue;
      const SelectorReport &maker = *at->second;
      const std::string &mine = s.written.empty() ? s.name : s.written;
      const std::string &theirs = maker.written.empty() ? maker.name : maker.written;
      if (mine == theirs) continue;
      s.collapsesWith = theirs;
      s.collapsesLine = maker.line;
      s.collapsesColumn = maker.column;
    }
}

// A declaration that stored characters the code page lacks is changed: the
// field holds the default character for them.
void markReplaced(DeclarationReport &d) {
  if (d.replaced.empty() || d.fate == Fate::Dropped) return;
  d.changes.push_back("characters-replaced");
  d.fate = Fate::Changed;
  std::string characters;
  for (const std::string &c : d.replaced) appendJoined(characters, ", ", c);
  d.notes.push_back(std::string(kFilterCodePage) + " has no " + characters + ": its default character stood in their place");
}

ImportReport Collector::build(const std::string &file, Bytes block) {
  // Blocks left open run to the end of the text.
  for (std::size_t piece : openBlocks_) rules_[piece].endLine = lineStarts_.size();
  openBlocks_.clear();
  ImportReport report;
  report.file = file;
  report.records = buildRecords(decodeStyleBlock(block));
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const std::vector<std::size_t> records = placeSelectors(i);
    RuleReport &rule = rules_[i];
    if (rule.kind == PieceKind::Rule && rule.noRecord.empty() && rule.selectors.empty())
      rule.noRecord = "no selector";
    for (std::size_t k = 0; k < rule.declarations.size(); ++k) {
      resolve(rule.declarations[k], states_[i][k], records, rule.noRecord);
      markReplaced(rule.declarations[k]);
    }
  }
  markCollapses();
  report.rules = std::move(rules_);
  report.block = std::move(block);
  report.summary = summarize(report);
  return report;
}

std::string percentOf(std::size_t part, std::size_t whole) {
  if (whole == 0) return "0%";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return buf;
}

std::string storedText(const DeclarationReport &d, bool severalRecords) {
  std::string text;
  for (const StoredEntry &e : d.stored) {
    std::string piece;
    if (severalRecords) piece += "record " + std::to_string(e.record) + " ";
    piece += e.field;
    if (!e.value.empty()) piece += " " + e.value;
    if (e.longhand != d.property) piece += " (" + e.longhand + ")";
    appendJoined(text, "; ", piece);
  }
  return text;
}

}  // namespace

std::string droppedText(const DeclarationReport &d) {
  std::string text = reasonWords(d.reason);
  if (!d.detail.empty()) text += ": " + d.detail;
  return text;
}

const char *fateKey(Fate fate) {
  switch (fate) {
    case Fate::Stored: return "stored";
    case Fate::Changed: return "changed";
    case Fate::Dropped: return "dropped";
  }
  return "";
}

std::string fateText(const DeclarationReport &d, bool severalRecords) {
  std::string out = fateKey(d.fate);
  if (d.fate == Fate::Dropped) {
    out += ": " + droppedText(d);
  } else {
    if (d.fate == Fate::Changed) {
      std::string changes;
      for (const std::string &c : d.changes) appendJoined(changes, ", ", c);
      out += " (" + changes + ")";
    }
    out += ": " + storedText(d, severalRecords);
  }
  if (d.read != d.value && d.fate != Fate::Dropped && d.bytesRemoved) out += "; read as \"" + d.read + "\"";
  return out;
}

const char *reasonKey(DropReason reason) {
  switch (reason) {
    case DropReason::None: return "";
    case DropReason::UnknownProperty: return "unknown-property";
    case DropReason::ValueRefused: return "value-refused";
    case DropReason::CharactersRemoved: return "characters-removed";
    case DropReason::ShorthandPartRefused: return "shorthand-part-refused";
    case DropReason::NotMapped: return "not-mapped";
    case DropReason::Overridden: return "overridden";
    case DropReason::WrittenOver: return "written-over";
    case DropReason::NoRecord: return "no-record";
    case DropReason::EmptyValue: return "empty-value";
    case DropReason::CustomProperty: return "custom-property";
    case DropReason::Unresolved: return "unresolved";
    case DropReason::OnlyClassified: return "only-classified";
  }
  return "";
}

const char *reasonWords(DropReason reason) {
  switch (reason) {
    case DropReason::None: return "";
    case DropReason::UnknownProperty: return "property outside the vocabulary";
    case DropReason::ValueRefused: return "value refused by the check";
    case DropReason::CharactersRemoved: return "characters removed from the value, then refused";
    case DropReason::ShorthandPartRefused: return "every shorthand part refused";
    case DropReason::NotMapped: return "accepted, but read by no mapping";
    case DropReason::Overridden: return "overridden by a later declaration";
    case DropReason::WrittenOver: return "its field was written again";
    case DropReason::NoRecord: return "the rule makes no record";
    case DropReason::EmptyValue: return "no value";
    case DropReason::CustomProperty: return "a custom property: it sets no field, var() reads it";
    case DropReason::Unresolved: return "could not be resolved";
    case DropReason::OnlyClassified: return "its value lands in no field";
  }
  return "";
}

const char *pieceKey(PieceKind kind) {
  switch (kind) {
    case PieceKind::Rule: return "rule";
    case PieceKind::AtRule: return "at-rule";
    case PieceKind::AtRuleRead: return "at-rule-read";
    case PieceKind::AtStatement: return "at-rule-statement";
    case PieceKind::StrayText: return "stray-text";
    case PieceKind::UnfinishedPrelude: return "unfinished-prelude";
    case PieceKind::BodyWithoutSelector: return "body-without-selector";
  }
  return "";
}

ImportReport reportImport(const std::string &file, const Bytes &text) {
  Collector collector;
  Bytes block = runImport(text, &collector);
  return collector.build(file, std::move(block));
}

namespace {

// "1 stray text", "2 stray texts".
std::string count(std::size_t n, const std::string &thing, const std::string &things = "") {
  return std::to_string(n) + " " + (n == 1 ? thing : things.empty() ? thing + "s" : things);
}

}  // namespace

std::string summaryText(const ImportReport &report) {
  const ReportSummary &s = report.summary;
  std::string out;
  out += "summary of " + report.file + "\n";
  out += "  rules: " + count(s.rules, "style rule") + " (" + std::to_string(s.rulesWithoutRecord) +
         " without a record)";
  std::string passed;
  if (s.atRules) appendJoined(passed, ", ", count(s.atRules, "at-rule block"));
  if (s.atStatements) appendJoined(passed, ", ", count(s.atStatements, "at-rule statement"));
  if (s.strayTexts) appendJoined(passed, ", ", count(s.strayTexts, "stray text"));
  if (s.bodiesWithoutSelector)
    appendJoined(passed, ", ", count(s.bodiesWithoutSelector, "block without a selector", "blocks without a selector"));
  if (s.unfinished) appendJoined(passed, ", ", "an unfinished prelude");
  if (!passed.empty()) out += "; passed over: " + passed;
  if (s.atRulesRead) out += "; " + count(s.atRulesRead, "at-rule block") + " read as the sheet's own";
  out += "\n";
  out += "  selectors: " + std::to_string(s.selectors) + " -> records: " + std::to_string(s.records) +
         " (" + std::to_string(s.recordsWithFormatting) + " with formatting, " +
         std::to_string(s.records - s.recordsWithFormatting) + " without)";
  if (s.selectorsOfEarlierRecords)
    out += "; " + count(s.selectorsOfEarlierRecords, "selector adds", "selectors add") + " to an earlier record";
  if (s.duplicateSelectors) out += "; " + count(s.duplicateSelectors, "duplicate");
  if (s.unusableSelectors) out += "; " + count(s.unusableSelectors, "unusable name");
  out += "\n";
  out += "  declarations: " + std::to_string(s.declarations) + ": stored " + std::to_string(s.stored) +
         " (" + percentOf(s.stored, s.declarations) + "), changed " + std::to_string(s.changed) + " (" +
         percentOf(s.changed, s.declarations) + "), dropped " + std::to_string(s.dropped) + " (" +
         percentOf(s.dropped, s.declarations) + ")\n";
  out += "  in the vocabulary: " + std::to_string(s.inVocabulary) + ", of which " + std::to_string(s.landed) +
         " land in a record (" + percentOf(s.landed, s.inVocabulary) + ")\n";
  for (const auto &[change, n] : s.changes) out += "    changed, " + change + ": " + std::to_string(n) + "\n";
  for (const auto &[reason, n] : s.droppedBy)
    out += "    dropped, " + std::string(reasonWords(reason)) + ": " + std::to_string(n) + "\n";
  if (!s.topDropped.empty()) {
    std::string top;
    for (const auto &[property, n] : s.topDropped) appendJoined(top, ", ", property + " " + std::to_string(n));
    out += "  most dropped: " + top + "\n";
  }
  return out;
}

namespace {

// Whether a rule's selectors left some text without a record.
bool selectorTrouble(const RuleReport &rule) {
  bool trouble = !rule.noRecord.empty();
  for (const SelectorReport &s : rule.selectors) trouble |= !s.record.has_value();
  return trouble;
}

bool shownDeclaration(const DeclarationReport &d, const ReportFilter &filter) {
  return !filter.onlyDropped || d.fate == Fate::Dropped;
}

// Whether a piece of the sheet is shown: with --only dropped, the at-rule
// blocks, and the rules with a dropped declaration or a selector without a
// record.
bool shownPiece(const RuleReport &rule, const ReportFilter &filter) {
  if (!filter.onlyDropped) return true;
  if (rule.kind != PieceKind::Rule) return rule.kind == PieceKind::AtRule || rule.kind == PieceKind::AtRuleRead;
  for (const DeclarationReport &d : rule.declarations)
    if (shownDeclaration(d, filter)) return true;
  return selectorTrouble(rule);
}

const char *passedOverWords(PieceKind kind) {
  switch (kind) {
    case PieceKind::AtRule: return "at-rule block passed over, its rules are not read";
    case PieceKind::AtRuleRead: return "at-rule block read, its rules are the sheet's own";
    case PieceKind::AtStatement: return "at-rule statement passed over";
    case PieceKind::StrayText: return "stray text passed over (ended by \";\")";
    case PieceKind::UnfinishedPrelude: return "unfinished prelude passed over";
    default: return "block without a selector passed over";
  }
}

std::string selectorLine(const SelectorReport &s, const RuleReport &rule, const ImportReport &report) {
  std::string out = "  " + (s.name.empty() ? std::string("(empty name)") : s.name);
  if (!s.written.empty()) {
    std::string lacked;
    for (const std::string &c : s.replaced) appendJoined(lacked, ", ", c);
    out += " (written " + s.written + "; " + kFilterCodePage + " has no " + lacked + ")";
  }
  out += " -> ";
  if (s.record) {
    const RecordReport &r = report.records[*s.record - 1];
    out += "record " + std::to_string(*s.record) + " (" + r.kind + (r.formatting ? "" : ", no formatting") + ")";
    if (s.status == "earlier") out += ", made by the rule at line " + std::to_string(s.earlierLine);
    if (!s.collapsesWith.empty())
      out += "; the same record as " + s.collapsesWith + " (" + std::to_string(s.collapsesLine) + ":" +
             std::to_string(s.collapsesColumn) + ")";
    if (s.status == "repeated") out += ", named before in the group";
  } else if (s.status == "no-record") {
    out += "no record: " + (rule.noRecord.empty() ? std::string("none") : rule.noRecord);
  } else if (s.status == "duplicate") {
    out += "no record: duplicate of an earlier selector's record name";
  } else if (s.status == "unusable-name") {
    out += "no record: a name no record can carry";
  } else {
    out += "no record: " + (rule.noRecord.empty() ? std::string("none") : rule.noRecord);
  }
  return out + "\n";
}

std::string declarationLines(const DeclarationReport &d, bool severalRecords) {
  std::string location = std::to_string(d.line) + ":" + std::to_string(d.column);
  location.resize(std::max<std::size_t>(location.size(), 7), ' ');
  std::string out = "  " + location + " " + d.property + ": " + d.value + "\n";
  out += "          " + fateText(d, severalRecords) + "\n";
  for (const std::string &r : d.resolved) out += "          resolved: " + r + "\n";
  for (const std::string &note : d.notes) out += "          " + note + "\n";
  return out;
}

std::string ruleText(const RuleReport &rule, std::size_t ruleNumber, const ImportReport &report,
                     const ReportFilter &filter) {
  const std::string where =
      "line " + std::to_string(rule.line) + (rule.endLine > rule.line ? "-" + std::to_string(rule.endLine) : "");
  if (rule.kind != PieceKind::Rule) return "\n" + where + ": " + rule.text + ": " + passedOverWords(rule.kind) + "\n";
  std::string out = "\nrule " + std::to_string(ruleNumber) + ", " + where + ": " + rule.text + "\n";
  std::set<std::size_t> records;
  for (const SelectorReport &s : rule.selectors) {
    if (s.record) records.insert(*s.record);
    out += selectorLine(s, rule, report);
  }
  if (rule.selectors.empty()) out += "  (no selector)\n";
  for (const DeclarationReport &d : rule.declarations)
    if (shownDeclaration(d, filter)) out += declarationLines(d, records.size() > 1);
  return out;
}

// The fields of each record that no declaration set.
std::string recordDefaults(const ImportReport &report) {
  std::string defaults;
  for (const RecordReport &r : report.records) {
    std::string fields;
    for (const ReportField &f : r.fields)
      if (f.from.empty()) appendJoined(fields, ", ", f.label + (f.value.empty() ? "" : " " + f.value));
    if (!fields.empty()) defaults += "  record " + std::to_string(r.number) + " " + r.name + ": " + fields + "\n";
  }
  return defaults.empty() ? "" : "\nrecord defaults (no declaration set them)\n" + defaults;
}

Json nullOr(const std::string &text) { return text.empty() ? Json(nullptr) : Json(text); }

Json selectorToJson(const SelectorReport &s) {
  Json j = Json::object();
  j["name"] = s.name;
  j["record"] = s.record ? Json(*s.record) : Json(nullptr);
  j["status"] = nullOr(s.status);
  if (s.status == "earlier") j["earlierLine"] = s.earlierLine;
  if (!s.written.empty()) {
    j["written"] = s.written;
    j["replaced"] = s.replaced;
  }
  if (!s.collapsesWith.empty())
    j["collapsesWith"] = {{"name", s.collapsesWith}, {"line", s.collapsesLine}, {"column", s.collapsesColumn}};
  return j;
}

Json declarationToJson(const DeclarationReport &d) {
  Json j = Json::object();
  j["line"] = d.line;
  j["column"] = d.column;
  j["property"] = d.property;
  j["value"] = d.value;
  j["read"] = d.read;
  j["charactersRemoved"] = d.bytesRemoved;
  j["fate"] = fateKey(d.fate);
  j["reason"] = d.fate == Fate::Dropped ? Json(reasonKey(d.reason)) : Json(nullptr);
  j["detail"] = nullOr(d.detail);
  j["changes"] = d.changes;
  Json stored = Json::array();
  for (const StoredEntry &e : d.stored) {
    Json s = Json::object();
    s["record"] = e.record;
    s["field"] = e.field;
    s["value"] = e.value;
    s["longhand"] = e.longhand;
    s["change"] = nullOr(e.change);
    stored.push_back(s);
  }
  j["stored"] = stored;
  j["notes"] = d.notes;
  j["resolved"] = d.resolved;
  return j;
}

Json ruleToJson(const RuleReport &rule, const ReportFilter &filter) {
  Json r = Json::object();
  r["kind"] = pieceKey(rule.kind);
  r["line"] = rule.line;
  r["column"] = rule.column;
  r["endLine"] = rule.endLine;
  r["text"] = rule.text;
  if (rule.kind != PieceKind::Rule) return r;
  r["noRecord"] = nullOr(rule.noRecord);
  Json selectors = Json::array();
  for (const SelectorReport &s : rule.selectors) selectors.push_back(selectorToJson(s));
  r["selectors"] = selectors;
  Json declarations = Json::array();
  for (const DeclarationReport &d : rule.declarations)
    if (shownDeclaration(d, filter)) declarations.push_back(declarationToJson(d));
  r["declarations"] = declarations;
  return r;
}

Json recordToJson(const RecordReport &rec, const ImportReport &report) {
  Json r = Json::object();
  r["number"] = rec.number;
  r["name"] = rec.name;
  r["kind"] = rec.kind;
  r["formatting"] = rec.formatting;
  // Kept for readers of version 1: the export refuses no name, it
  // writes what a selector cannot carry as escapes.
  r["exportRefuses"] = nullptr;
  Json fields = Json::array();
  for (const ReportField &f : rec.fields) {
    Json j = Json::object();
    j["field"] = f.label;
    j["subRecord"] = f.where.kind == RecordField::SubRecord ? Json(f.where.index) : Json(nullptr);
    j["value"] = f.value;
    j["change"] = nullOr(f.change);
    Json from = Json::array();
    for (const FieldSource &src : f.from) {
      const DeclarationReport &d = report.rules[src.rule].declarations[src.declaration];
      from.push_back({{"line", d.line}, {"column", d.column}, {"property", d.property}, {"longhand", src.longhand}});
    }
    j["from"] = from;
    fields.push_back(j);
  }
  r["fields"] = fields;
  return r;
}

Json summaryToJson(const ReportSummary &s) {
  Json summary = Json::object();
  summary["rules"] = {{"style", s.rules}, {"withoutRecord", s.rulesWithoutRecord}, {"atRuleBlocks", s.atRules},
                      {"atRuleBlocksRead", s.atRulesRead},
                      {"atRuleStatements", s.atStatements}, {"strayTexts", s.strayTexts},
                      {"blocksWithoutSelector", s.bodiesWithoutSelector}, {"unfinishedPreludes", s.unfinished}};
  summary["selectors"] = {{"total", s.selectors}, {"ofEarlierRecords", s.selectorsOfEarlierRecords},
                          {"duplicates", s.duplicateSelectors}, {"unusableNames", s.unusableSelectors}};
  summary["records"] = {{"total", s.records}, {"withFormatting", s.recordsWithFormatting},
                        {"withoutFormatting", s.records - s.recordsWithFormatting},
                        {"exportRefusesName", 0}};
  Json changes = Json::object();
  for (const auto &[c, n] : s.changes) changes[c] = n;
  Json dropped = Json::object();
  for (const auto &[reason, n] : s.droppedBy) dropped[reasonKey(reason)] = n;
  summary["declarations"] = {{"total", s.declarations}, {"stored", s.stored}, {"changed", s.changed},
                             {"dropped", s.dropped}, {"changedBy", changes}, {"droppedBy", dropped},
                             {"inVocabulary", s.inVocabulary}, {"landed", s.landed}};
  Json top = Json::array();
  for (const auto &[p, n] : s.topDropped) top.push_back({{"property", p}, {"count", n}});
  summary["topDropped"] = top;
  return summary;
}

}  // namespace

std::string reportToTable(const ImportReport &report, const ReportFilter &filter) {
  std::string out = report.file + "\n";
  std::size_t ruleNumber = 0;
  for (const RuleReport &rule : report.rules) {
    if (rule.kind == PieceKind::Rule) ++ruleNumber;
    if (shownPiece(rule, filter)) out += ruleText(rule, ruleNumber, report, filter);
  }
  if (!filter.onlyDropped) out += recordDefaults(report);
  out += "\n" + summaryText(report);
  return out;
}

Json reportToJson(const ImportReport &report, const ReportFilter &filter) {
  Json doc = Json::object();
  doc["schema"] = "cssfilter-report";
  doc["version"] = kReportSchemaVersion;
  doc["file"] = report.file;
  Json rules = Json::array();
  for (const RuleReport &rule : report.rules)
    if (shownPiece(rule, filter)) rules.push_back(ruleToJson(rule, filter));
  doc["rules"] = rules;
  if (!filter.onlyDropped) {
    Json records = Json::array();
    for (const RecordReport &rec : report.records) records.push_back(recordToJson(rec, report));
    doc["records"] = records;
  }
  doc["summary"] = summaryToJson(report.summary);
  return doc;
}

}  // namespace cssfilter_cli

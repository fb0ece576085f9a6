#include "import_report.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <limits>
#include <set>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "block_format.h"
#include "css/declaration_cut.h"
#include "css/properties.h"
#include "css/value_check.h"
#include "text_codec.h"
#include "text_sink.h"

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

// Text kept by the collector: one string, and pieces of it by place, so
// that a sheet of many rules costs a few bytes per name rather than a
// string each.
struct TextRef {
  std::uint32_t at = 0, size = 0;
};
class Arena {
 public:
  TextRef add(std::string_view text) {
    if (bytes_.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("report text past 4 GiB");
    TextRef ref{static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(text.size())};
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return ref;
  }
  std::string get(TextRef ref) const {
    return std::string(bytes_.begin() + ref.at, bytes_.begin() + ref.at + ref.size);
  }

 private:
  std::deque<char> bytes_;
};

// The collector's lists grow by blocks, not by doubling and copying: a
// sheet of many rules never has a list held twice, or half of one unused.
template <class T>
using List = std::deque<T>;

// A range of a flat list: `count` entries from `first`.
struct Span {
  std::uint32_t first = 0, count = 0;
};

template <class T>
T narrowTo(std::size_t n) {
  if (n > std::numeric_limits<T>::max()) throw std::length_error("report past the width of its counts");
  return static_cast<T>(n);
}
std::uint32_t narrow(std::size_t n) { return narrowTo<std::uint32_t>(n); }

// What became of a longhand in a record.
struct Outcome {
  enum Kind : std::uint8_t { Stored, Overridden, WrittenOver, Unmapped } kind = Unmapped;
  std::uint16_t notes = 0;  // Stored: how many of the record's notes name it
  // Stored: that note, or for several the first in outcomeNotes_; Overridden: the
  // longhand that won; WrittenOver: its words, in details_.
  std::uint32_t value = 0;
};
// What became of each longhand in each record it went into: nearly
// always one record, kept beside the longhand; further ones in a map.
class Outcomes {
 public:
  Outcome *find(std::uint32_t longhand, std::size_t record) {
    if (longhand < first_.size() && first_[longhand].first == record) return &first_[longhand].second;
    auto more = more_.find({longhand, record});
    return more == more_.end() ? nullptr : &more->second;
  }
  const Outcome *find(std::uint32_t longhand, std::size_t record) const {
    return const_cast<Outcomes *>(this)->find(longhand, record);
  }
  Outcome &get(std::uint32_t longhand, std::size_t record) {
    if (Outcome *o = find(longhand, record)) return *o;
    if (first_.size() <= longhand) first_.resize(std::size_t{longhand} + 1);
    if (first_[longhand].first == 0) {
      first_[longhand] = {narrow(record), Outcome{}};
      return first_[longhand].second;
    }
    return more_[{longhand, record}];
  }
  void set(std::uint32_t longhand, std::size_t record, Outcome o) { get(longhand, record) = o; }
  // Each record longhand `longhand` went into, with its outcome there.
  template <class F>
  void forEachOf(std::uint32_t longhand, F &&visit) const {
    if (longhand >= first_.size() || first_[longhand].first == 0) return;
    visit(std::size_t{first_[longhand].first}, first_[longhand].second);
    for (auto at = more_.lower_bound({longhand, 0}); at != more_.end() && at->first.first == longhand; ++at)
      visit(at->first.second, at->second);
  }

 private:
  List<std::pair<std::uint32_t, Outcome>> first_;  // record 0: none yet
  std::map<std::pair<std::uint32_t, std::size_t>, Outcome> more_;
};

}  // namespace

// The import's own observer: keeps what it is told, in the import's terms
// (longhand numbers, selector ids, record numbers) and in flat lists, for
// the report to be made from a piece and a record at a time once the block
// is known (attach).
class ReportCollector final : public ImportDiagnostics {
 public:
  // ---- what the parse says ----
  void textStarted(std::string_view text) override {
    safely([&] {
      narrow(text.size());
      // The import parses the host's own text when it needs no conversion:
      // then that is kept, not a copy.
      const char *kept = reinterpret_cast<const char *>(importText_.data());
      if (text.data() >= kept && text.data() + text.size() <= kept + importText_.size()) {
        text_ = text;
      } else {
        textCopy_.assign(text);
        text_ = textCopy_;
      }
      lineStarts_.assign(1, 0);
      for (std::size_t i = 0; i < text_.size(); ++i)
        if (text_[i] == '\n') lineStarts_.push_back(narrow(i + 1));
    });
  }
  void passedOver(PassedOver what, std::size_t begin, std::size_t end) override {
    safely([&] {
      // The scan may start a piece at the blanks after a comment.
      end = std::min(end, text_.size());
      while (begin < end && std::isspace(static_cast<unsigned char>(text_[begin]))) ++begin;
      Piece piece;
      switch (what) {
        case PassedOver::StrayText: piece.kind = PieceKind::StrayText; break;
        case PassedOver::AtRuleStatement: piece.kind = PieceKind::AtStatement; break;
        case PassedOver::AtRuleBlock: piece.kind = PieceKind::AtRule; break;
        case PassedOver::UnfinishedPrelude: piece.kind = PieceKind::UnfinishedPrelude; break;
        case PassedOver::BodyWithoutSelector: piece.kind = PieceKind::BodyWithoutSelector; break;
      }
      place(piece, begin, end);
      std::string_view text = text_.substr(std::min(begin, text_.size()));
      text = text.substr(0, std::min(end - std::min(end, begin), text.size()));
      if (piece.kind == PieceKind::AtRule) text = text.substr(0, text.find('{'));
      std::string words = shrunk(text);
      if (words.size() > 60) words = words.substr(0, 57) + "...";
      piece.text = arena_.add(ansiToUtf8(words));
      addPiece(piece);
    });
  }
  void atRuleBlockEntered(std::size_t begin, std::size_t open) override {
    safely([&] {
      while (begin < open && std::isspace(static_cast<unsigned char>(text_[begin]))) ++begin;
      Piece piece;
      piece.kind = PieceKind::AtRuleRead;
      place(piece, begin, open);
      std::string words = shrunk(text_.substr(begin, open - begin));
      if (words.size() > 60) words = words.substr(0, 57) + "...";
      piece.text = arena_.add(ansiToUtf8(words));
      openBlocks_.push_back(narrow(pieces_.size()));
      addPiece(piece);
    });
  }
  void atRuleBlockLeft(std::size_t end) override {
    safely([&] {
      if (openBlocks_.empty()) return;
      pieces_[openBlocks_.back()].end = narrow(end > 0 ? end - 1 : 0);
      openBlocks_.pop_back();
    });
  }
  void ruleStarted(std::string_view prelude, std::size_t offset) override {
    safely([&] {
      Piece rule;
      rule.kind = PieceKind::Rule;
      place(rule, offset, offset + prelude.size());
      rule.text = arena_.add(ansiToUtf8(shrunk(prelude)));
      addPiece(rule);
    });
  }
  void selectorNamed(std::string_view name, std::size_t begin, std::size_t end) override {
    safely([&] {
      // Most rules have one selector, written as their prelude.
      const std::string utf8 = ansiToUtf8(name);
      const TextRef prelude = pieces_.back().text;
      Selector s;
      s.name = utf8.size() == prelude.size && arena_.get(prelude) == utf8 ? prelude : arena_.add(utf8);
      end = std::min(end, text_.size());
      while (begin < end && std::isspace(static_cast<unsigned char>(text_[begin]))) ++begin;
      while (end > begin && std::isspace(static_cast<unsigned char>(text_[end - 1]))) --end;
      s.begin = narrow(begin);
      s.end = narrow(end);
      selectors_.push_back(s);
    });
  }
  void characterReplaced(std::size_t offset, char32_t character) override {
    safely([&] { replaced_.emplace_back(narrow(offset), character); });
  }
  void bodyStarted(std::string_view body, const cssfilter::TokenSourceMap &map) override {
    safely([&] {
      map_ = &map;
      bodySize_ = body.size();
      if (!body.empty()) {
        Piece &rule = pieces_.back();
        rule.bodyBegin = narrow(std::min(map.textOffset(0), text_.size()));
        rule.bodyEnd = narrow(std::min(map.textOffset(body.size() - 1) + 1, text_.size()));
      }
    });
  }
  void declarationCut(std::string_view name, std::string_view value, std::size_t bodyBegin,
                      std::size_t bodyEnd, bool bytesRemoved) override {
    safely([&] {
      const std::size_t begin = map_->textOffset(bodyBegin);
      const std::size_t end =
          bodyEnd < bodySize_ ? map_->textOffset(bodyEnd) : map_->textOffset(bodySize_ - 1) + 1;
      Decl d;
      d.begin = narrow(begin);
      d.end = narrow(std::max(begin, end));
      d.property = propertyNumber(ansiToUtf8(name));
      const std::string read = ansiToUtf8(value);
      if (read != writtenValue(d)) {
        d.readApart = true;
        reads_[narrow(decls_.size())] = arena_.add(read);
      }
      d.bytesRemoved = bytesRemoved;
      decls_.push_back(d);
    });
  }
  void unknownProperty() override { safely([&] { decls_[currentDecl()].unknown = true; }); }
  void emptyValue() override { safely([&] { extra().empty = true; }); }
  void unclosedString() override { safely([&] { extra().unclosed = true; }); }
  void customPropertyKept(std::string_view, std::uint32_t index) override {
    safely([&] {
      extra().custom = true;
      owners_[index] = {currentDecl(), 0};
    });
  }
  void declarationDeferred(PropertyId id, std::uint32_t index) override {
    safely([&] {
      extra().deferred = true;
      owners_[index] = {currentDecl(), id};
    });
  }
  void deferredStarted(std::uint32_t index) override {
    safely([&] {
      const auto owner = owners_.find(index);
      if (owner != owners_.end()) resolving_ = owner->second.decl;
    });
  }
  void deferredEnded() override { resolving_.reset(); }
  void valueResolved(PropertyId id, std::string_view from, std::string_view to) override {
    safely([&] { extra().resolutions.push_back({id, ansiToUtf8(from), ansiToUtf8(to)}); });
  }
  void valueUnresolved(PropertyId id, std::string_view value, cssfilter::Unresolved why,
                       std::string_view variable) override {
    safely([&] { extra().unresolved.push_back({id, ansiToUtf8(value), why, ansiToUtf8(variable)}); });
  }
  void variableSubstituted(std::string_view name, std::uint32_t entry, std::string_view text) override {
    safely([&] { extra().variables.push_back({ansiToUtf8(name), entry, ansiToUtf8(text)}); });
  }
  void valueRefused(PropertyId id, std::string_view value) override {
    safely([&] {
      extra().refused.emplace_back(id, ansiToUtf8(value));
    });
  }
  void shorthandPartDropped(std::string_view part) override {
    safely([&] { extra().parts.push_back(ansiToUtf8(part)); });
  }
  void valueChanged(ValueChange change) override {
    safely([&] { extra().changes.push_back(change); });
  }
  void longhandKept(PropertyId id, std::string_view value, std::uint32_t index) override {
    safely([&] {
      if (longhands_.size() <= index) longhands_.resize(std::size_t{index} + 1);
      longhands_[index] = {currentDecl(), id};
      Decl &d = decls_[currentDecl()];
      if (d.count == 0) {
        d.first = index;
      } else if (d.contiguous && index != d.first + d.count) {
        std::vector<std::uint32_t> list;
        for (std::uint32_t k = 0; k < d.count; ++k) list.push_back(d.first + k);
        d.first = narrow(scattered_.size());
        scattered_.push_back(std::move(list));
        d.contiguous = false;
      }
      if (!d.contiguous) scattered_[d.first].push_back(index);
      d.count = narrow(std::size_t{d.count} + 1);
    });
  }
  void selectorAdded(std::uint32_t id) override {
    safely([&] {
      selectorIds_.push_back(id);
      std::uint32_t &first = at(firstRule_, id, kNone);
      if (first == kNone) first = narrow(pieces_.size() - 1);
    });
  }
  void ruleEnded(bool kept) override {
    safely([&] {
      map_ = nullptr;
      if (!kept) pieces_.back().emptyBody = true;
    });
  }

  // ---- what the record assembly says ----
  void recordStarted(std::uint32_t selector, std::uint32_t record) override {
    safely([&] {
      current_ = Assembly{};
      current_.selector = selector;
      current_.number = record + 1;
      at(selectorRecord_, selector, std::uint32_t{0}) = record + 1;
    });
  }
  void recordRefused(std::uint32_t selector, NoRecord why) override {
    safely([&] {
      at(selectorRefused_, selector, kNotRefused) = why == NoRecord::Duplicate ? kDuplicate : kUnusable;
    });
  }
  void longhandMerged(std::uint32_t index) override {
    safely([&] {
      const PropertyId id = longhands_[index].id;
      auto [at, added] = current_.winners.emplace(id, index);
      if (!added) {
        outcomes_.set(at->second, current_.number, {Outcome::Overridden, 0, index});
        at->second = index;
      }
    });
  }
  void fieldStored(const RecordField &field, std::span<const PropertyId> from,
                   ValueChange change) override {
    safely([&] {
      Assembly::Note note{field, {}, change};
      for (PropertyId id : from) {
        auto winner = current_.winners.find(id);
        if (winner != current_.winners.end()) note.longhands.push_back(winner->second);
      }
      for (Assembly::Note &earlier : current_.notes) {
        if (earlier.where.field != field.field) continue;
        if (field.kind == RecordField::SubRecord && earlier.where.index != field.index) continue;
        for (std::uint32_t l : earlier.longhands)
          current_.writtenOver.push_back({l, fieldLabel(field.field), note.longhands});
        earlier = std::move(note);
        return;
      }
      current_.notes.push_back(std::move(note));
    });
  }
  void recordEnded() override {
    safely([&] { endRecord(); });
  }

  // The text to import: kept while the collector lives, as the import
  // reads it in place.
  std::span<const std::uint8_t> keep(Bytes &&text) {
    importText_ = std::move(text);
    return importText_;
  }

  // True when the collector ran out of memory during the import (which
  // then went on without it).
  bool outOfMemory() const { return outOfMemory_; }

  // ---- after the import ----
  // The block the import returned: each record's place in it, found by one
  // walk that decodes every record (a malformed block fails here).
  void attach(ImportedBlock block);
  ByteSpan block() const { return block_.bytes(); }
  ImportedBlock releaseBlock() { return std::move(block_); }

  std::size_t pieceCount() const { return pieces_.size(); }
  std::size_t recordCount() const { return records_.size(); }
  // Piece `i` as the report shows it; the stored values (which decode the
  // records) only `withValues`.
  RuleReport piece(std::size_t i, bool withValues) const;
  RecordReport record(std::size_t index) const;  // index into the records, in block order
  // What a selector line says of record `number`.
  std::pair<std::string, bool> kindAndFormatting(std::size_t number) const;
  // Selector `index` (of selectors_) as the report names it, without its
  // record: name, place, and as written where the code page lacks some of it.
  SelectorReport selectorAt(std::uint32_t index) const;
  // The selector that made record `number`: the first that names it.
  std::optional<std::uint32_t> makerOf(std::size_t number) const {
    if (number == 0 || number > makers_.size() || makers_[number - 1] == 0) return std::nullopt;
    return makers_[number - 1] - 1;
  }
  // The line, column and property of declaration `src`.
  void place(const FieldSource &src, std::size_t &line, std::size_t &column, std::string &property) const;
  std::size_t recordsWithFormatting() const;

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint8_t kNotRefused = 0, kDuplicate = 1, kUnusable = 2;

  // A piece of the sheet.  Its selectors, the selectors it added and its
  // declarations run from its own first to the next piece's: pieces are
  // told in order and each one's come before the next starts.
  struct Piece {
    PieceKind kind : 8 = PieceKind::Rule;
    bool emptyBody : 1 = false;
    bool toTheEnd : 1 = false;  // an at-rule block read that the text ended
    std::uint32_t begin = 0, end = 0;  // in the text: its line, column and last line
    TextRef text;
    std::uint32_t bodyBegin = 0, bodyEnd = 0;  // a style rule's body in the text
    std::uint32_t selectors = 0;  // the first in selectors_
    std::uint32_t ids = 0;        // the first in selectorIds_
    std::uint32_t decls = 0;      // the first in decls_
  };
  Span selectorsOf(std::size_t i) const {
    return span(i, &Piece::selectors, selectors_.size());
  }
  Span idsOf(std::size_t i) const { return span(i, &Piece::ids, selectorIds_.size()); }
  Span declsOf(std::size_t i) const { return span(i, &Piece::decls, decls_.size()); }
  Span span(std::size_t i, std::uint32_t Piece::*first, std::size_t listSize) const {
    const std::uint32_t from = pieces_[i].*first;
    const std::size_t to = i + 1 < pieces_.size() ? pieces_[i + 1].*first : listSize;
    return {from, narrow(to - from)};
  }
  // A selector as the parse named it, and its piece of the prelude.
  struct Selector {
    TextRef name;
    std::uint32_t begin = 0, end = 0;
  };
  // What the parse said of a declaration but rarely says.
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
  struct Extra {
    bool empty = false;     // no value
    bool unclosed = false;  // a string in it left open at a line break
    bool custom = false;    // a custom property
    bool deferred = false;  // resolved record by record
    std::vector<std::pair<PropertyId, std::string>> refused;
    std::vector<std::string> parts;
    std::vector<ValueChange> changes;
    std::vector<Resolution> resolutions;
    std::vector<Failure> unresolved;
    std::vector<Substituted> variables;
  };
  struct Decl {
    std::uint32_t begin = 0, end = 0;  // the declaration's bytes in the text
    // Its longhands' numbers: `first` and on when `contiguous` (as the
    // import numbers them), else list `first` of scattered_.
    std::uint32_t first = 0;
    std::uint32_t property = 0;  // into propertyNames_
    // How many: a declaration resolved record by record has one for each
    // record of its rule, as many as its selector group names.
    std::uint32_t count = 0;
    bool contiguous : 1 = true;
    bool bytesRemoved : 1 = false;
    bool unknown : 1 = false;
    bool extra : 1 = false;      // in extras_
    bool readApart : 1 = false;  // the value the parse kept differs from the written one: in reads_
  };
  struct Longhand {
    std::uint32_t decl = 0;
    PropertyId id = 0;
  };
  // A field note as read back from noteBytes_.
  struct Note {
    RecordField where;
    ValueChange change = ValueChange::None;
    std::vector<std::uint32_t> longhands;
  };
  struct RecordData {
    std::uint32_t selector = 0;
    std::uint32_t number = 0;
    std::uint32_t first = 0;  // in noteBytes_
    std::uint32_t shape = 0;  // in shapes_, or kOwnShape: in noteBytes_ at `first`
    std::uint32_t notes = 0;  // how many
    bool formatting = false;  // a note names a longhand
  };
  static constexpr std::uint32_t kOwnShape = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t kMostShapes = 1 << 16;
  // The record being assembled.
  struct Assembly {
    struct Note {
      RecordField where;
      std::vector<std::uint32_t> longhands;
      ValueChange change;
    };
    struct Over {
      std::uint32_t longhand;
      std::string label;
      std::vector<std::uint32_t> by;
    };
    std::uint32_t selector = 0;
    std::uint32_t number = 0;
    std::map<PropertyId, std::uint32_t> winners;
    std::vector<Note> notes;
    std::vector<Over> writtenOver;
  };

  // What the import tells is taken in only while memory lasts: a failure
  // must not become the import's own (it would fail the conversion).
  template <class F>
  void safely(F &&take) {
    if (outOfMemory_) return;
    try {
      take();
    } catch (const std::bad_alloc &) {
      outOfMemory_ = true;
    } catch (const std::length_error &) {
      outOfMemory_ = true;
    }
  }
  void endRecord();

  template <class T>
  static T &at(List<T> &list, std::uint32_t index, T empty) {
    if (list.size() <= index) list.resize(std::size_t{index} + 1, empty);
    return list[index];
  }
  void addPiece(Piece piece) {
    piece.selectors = narrow(selectors_.size());
    piece.ids = narrow(selectorIds_.size());
    piece.decls = narrow(decls_.size());
    pieces_.push_back(piece);
  }
  // The declaration the events are about: the one just cut, or while a
  // record is merged, the deferred one being resolved for it.
  std::uint32_t currentDecl() const { return resolving_ ? *resolving_ : narrow(decls_.size() - 1); }
  Extra &extra() {
    const std::uint32_t decl = currentDecl();
    decls_[decl].extra = true;
    return extras_[decl];
  }
  std::uint32_t propertyNumber(const std::string &name) {
    auto [at, added] = propertyNumbers_.emplace(name, narrow(propertyNames_.size()));
    if (added) propertyNames_.push_back(name);
    return at->second;
  }
  // The value of a declaration as written: after its colon, its ends
  // trimmed and each blank a space.
  std::string writtenValue(const Decl &decl) const {
    std::string_view written = text_.substr(decl.begin, decl.end - decl.begin);
    const std::size_t colon = cssfilter::cutDeclaration<true>(written, 0).colon;
    written = colon == std::string_view::npos ? std::string_view() : written.substr(colon + 1);
    return ansiToUtf8(asWritten(written));
  }
  // The piece whose declarations hold declaration `decl`.
  std::uint32_t pieceOf(std::uint32_t decl) const {
    auto at = std::partition_point(pieces_.begin(), pieces_.end(),
                                   [&](const Piece &p) { return p.decls <= decl; });
    return narrow(static_cast<std::size_t>(at - pieces_.begin()) - 1);
  }
  // Whether text [begin, end) holds a character the code page lacks.
  bool holdsReplaced(std::size_t begin, std::size_t end) const {
    auto at = std::lower_bound(replaced_.begin(), replaced_.end(), std::pair<std::uint32_t, char32_t>(begin, 0));
    return at != replaced_.end() && at->first < end;
  }
  // Text [begin, end) as the sheet writes it, in UTF-8: the characters the
  // code page lacks (added to `lacked`) in place of its default character.
  std::string writtenText(std::size_t begin, std::size_t end, std::vector<std::string> &lacked) const {
    std::string out;
    auto at = std::lower_bound(replaced_.begin(), replaced_.end(), std::pair<std::uint32_t, char32_t>(begin, 0));
    for (std::size_t i = begin; i < end && i < text_.size();) {
      if (at != replaced_.end() && at->first == i) {
        const std::string character = utf8Of(at->second);
        out += character;
        if (std::find(lacked.begin(), lacked.end(), character) == lacked.end()) lacked.push_back(character);
        ++i;
        ++at;
        continue;
      }
      out += ansiToUtf8(text_.substr(i, 1));
      ++i;
    }
    return out;
  }
  std::pair<std::size_t, std::size_t> lineColumn(std::size_t offset) const {
    auto at = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    const std::size_t line = static_cast<std::size_t>(at - lineStarts_.begin());
    return {line, offset - lineStarts_[line - 1] + 1};
  }
  void place(Piece &piece, std::size_t begin, std::size_t end) const {
    piece.begin = narrow(begin);
    piece.end = narrow(end > begin ? end - 1 : begin);
  }
  const std::string &propertyOf(const Decl &d) const { return propertyNames_[d.property]; }
  std::size_t lineOf(const Decl &d) const { return lineColumn(d.begin).first; }
  std::uint32_t longhandOf(const Decl &d, std::uint32_t i) const {
    return d.contiguous ? d.first + i : scattered_[d.first][i];
  }

  // What became of a declaration's longhands in the records of its rule.
  struct Fates {
    bool anyStored = false;
    std::set<std::uint32_t> stored;  // longhands that some field holds
    std::optional<Outcome> firstOther;
    std::optional<Outcome> firstOverride;
  };
  DeclarationReport declaration(std::size_t index, const std::vector<std::size_t> &records,
                                const std::string &ruleNoRecord, bool withValues) const;
  void resolve(DeclarationReport &d, std::size_t index, const std::vector<std::size_t> &records,
               const std::string &ruleNoRecord, bool withValues) const;
  // The stored entries of a declaration so far, by record and note.
  using EntryIndex = std::unordered_map<std::uint64_t, std::size_t>;
  Fates gatherFates(DeclarationReport &d, const Decl &decl, const std::vector<std::size_t> &records,
                    bool withValues) const;
  void addStored(DeclarationReport &d, EntryIndex &entries, std::uint32_t longhand, std::size_t record,
                 const Outcome &outcome, bool withValues) const;
  void markStored(DeclarationReport &d, const Decl &decl, const Fates &fates,
                  const RefusalWords &words) const;
  void explainNotStored(DeclarationReport &d, const Fates &fates) const;
  void explainResolution(DeclarationReport &d, const Extra &extra) const;
  std::string unresolvedText(const DeclarationReport &d, const Extra &extra) const;
  std::vector<std::size_t> placeSelectors(std::size_t i, RuleReport &rule) const;
  // The record selector `k` of piece `i` gives, 0 for none.
  std::uint32_t recordOf(const Piece &piece, std::uint32_t k) const;
  std::string fieldValue(const DecodedRecord &record, const RecordField &where) const;
  DecodedRecord decoded(std::size_t number) const;
  // The notes of record `number` (from 1, in the order of records_), read
  // into `notes`.
  void readNotes(std::size_t number, std::vector<Note> &notes) const;
  // A record the piece being made stores into: its notes, and once asked
  // for, the values dump shows for them.  The declarations of a rule of
  // several selectors take turns among its records, so each is read and
  // decoded once for the piece, not once for each declaration; the records
  // of a piece past the first kPieceRecords share one place (the last
  // asked for), so that a large selector group holds no more than before.
  struct PieceRecord {
    std::size_t number = 0;
    std::vector<Note> notes;
    bool valued = false;
    std::vector<std::string> values;
  };
  const PieceRecord &pieceRecord(std::size_t number, bool withValues) const;
  // Forgets the records of the piece made before (keeping the room).
  void startPiece() const;

  bool outOfMemory_ = false;
  Bytes importText_;      // the text handed to the import
  std::string textCopy_;  // the text the import parsed, when not that one
  std::string_view text_;
  List<std::uint32_t> lineStarts_{0};
  const cssfilter::TokenSourceMap *map_ = nullptr;
  std::size_t bodySize_ = 0;
  Arena arena_;
  List<Piece> pieces_;
  List<Selector> selectors_;
  std::vector<std::pair<std::uint32_t, char32_t>> replaced_;  // offset, character; in text order
  List<std::uint32_t> makers_;  // by record number - 1: the selector that made it (its number + 1), 0 for none
  List<std::uint32_t> selectorIds_;
  List<Decl> decls_;
  // The longhands of declarations whose numbers are not in a row (a
  // declaration resolved record by record gets some for each record).
  List<std::vector<std::uint32_t>> scattered_;
  std::map<std::uint32_t, TextRef> reads_;  // by declaration, when readApart
  std::map<std::uint32_t, Extra> extras_;  // by declaration
  // Custom and deferred entries: the declarations that made them.
  struct Owner {
    std::uint32_t decl = 0;
    PropertyId id = 0;
  };
  std::map<std::uint32_t, Owner> owners_;
  std::optional<std::uint32_t> resolving_;  // the deferred declaration being resolved
  std::vector<std::uint32_t> openBlocks_;   // at-rule blocks being read, by piece
  std::map<std::string, std::uint32_t> propertyNumbers_;
  List<std::string> propertyNames_;
  List<Longhand> longhands_;
  List<std::uint32_t> firstRule_;       // by selector id: the piece that added it first
  List<std::uint32_t> selectorRecord_;  // by selector id: its record number, 0 for none
  List<std::uint8_t> selectorRefused_;  // by selector id
  Assembly current_;
  List<RecordData> records_;
  // The notes of each record: their shape, each note as its kind and change
  // in one byte, its field, then as numbers of seven bits a byte its flag
  // bits or type, its sub-record and the count of its longhands; then each
  // longhand's distance from the one before (in the record).  A record has
  // about ten notes, a sheet of 160,000 rules a million and a half; records
  // of like rules share a shape.
  List<std::uint8_t> noteBytes_;
  std::vector<std::string> shapes_;
  std::unordered_map<std::string, std::uint32_t> shapeNumbers_;
  mutable std::vector<Note> notesRead_;  // record()'s
  // The records of the piece being made: the first pieceRecordsUsed_ of
  // pieceRecords_, found by number in pieceRecordAt_.
  static constexpr std::size_t kPieceRecords = 256;
  mutable std::vector<PieceRecord> pieceRecords_;  // and at kPieceRecords, the one place past them
  mutable std::size_t pieceRecordsUsed_ = 0;
  mutable std::unordered_map<std::size_t, std::size_t> pieceRecordAt_;
  Outcomes outcomes_;
  List<std::uint32_t> outcomeNotes_;
  List<std::string> details_;
  std::map<std::pair<std::uint32_t, std::size_t>, std::string> partlyWrittenOver_;

  ImportedBlock block_;
  List<std::pair<std::uint32_t, std::uint32_t>> recordPlaces_;  // offset and length, by number - 1
};

void ReportCollector::endRecord() {
  const std::uint32_t r = current_.number;
  // The notes that name each longhand, in note order.
  std::map<std::uint32_t, std::vector<std::uint32_t>> namedBy;
  for (std::size_t k = 0; k < current_.notes.size(); ++k)
    for (std::uint32_t l : current_.notes[k].longhands) namedBy[l].push_back(narrow(k));
  std::set<std::uint32_t> stored;
  for (const auto &[l, ks] : namedBy) {
    Outcome o{Outcome::Stored, narrowTo<std::uint16_t>(ks.size()), ks.front()};
    if (ks.size() > 1) {
      o.value = narrow(outcomeNotes_.size());
      outcomeNotes_.insert(outcomeNotes_.end(), ks.begin(), ks.end());
    }
    outcomes_.set(l, r, o);
    stored.insert(l);
  }
  for (const Assembly::Over &w : current_.writtenOver) {
    std::string by;
    for (std::uint32_t l : w.by) appendJoined(by, ", ", propertyName(longhands_[l].id));
    const std::string detail = w.label + (by.empty() ? "" : " from " + by);
    if (stored.count(w.longhand)) {
      // Another of its fields holds it still.
      if (outcomes_.get(w.longhand, r).kind == Outcome::Stored) partlyWrittenOver_[{w.longhand, r}] = detail;
      continue;
    }
    Outcome o{Outcome::WrittenOver, 0, narrow(details_.size())};
    details_.push_back(detail);
    outcomes_.set(w.longhand, r, o);
    stored.insert(w.longhand);
  }
  for (auto [id, l] : current_.winners)
    if (!stored.count(l)) outcomes_.set(l, r, {Outcome::Unmapped, 0, 0});
  auto put = [](std::string &to, std::uint64_t n) {
    do {
      to += static_cast<char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0));
      n >>= 7;
    } while (n != 0);
  };
  // The shape of the notes (their fields, kinds, changes and longhand
  // counts), which records of like rules share, and the longhands apart.
  std::string shape, longhands;
  std::int64_t previous = 0;
  for (const Assembly::Note &n : current_.notes) {
    shape += static_cast<char>(n.where.kind | (static_cast<unsigned>(n.change) << 2));
    shape += static_cast<char>(n.where.field);
    put(shape, n.where.bits);
    put(shape, n.where.index);
    put(shape, n.longhands.size());
    for (std::uint32_t l : n.longhands) {
      const std::int64_t step = static_cast<std::int64_t>(l) - previous;
      put(longhands, step >= 0 ? static_cast<std::uint64_t>(step) << 1 : (static_cast<std::uint64_t>(-step) << 1) - 1);
      previous = l;
    }
  }
  RecordData rec{current_.selector, r, narrow(noteBytes_.size()), kOwnShape, narrow(current_.notes.size())};
  for (const Assembly::Note &n : current_.notes) rec.formatting |= !n.longhands.empty();
  auto known = shapeNumbers_.find(shape);
  if (known != shapeNumbers_.end()) {
    rec.shape = known->second;
  } else if (shapes_.size() < kMostShapes) {
    rec.shape = narrow(shapes_.size());
    shapeNumbers_.emplace(shape, rec.shape);
    shapes_.push_back(std::move(shape));
  } else {
    noteBytes_.insert(noteBytes_.end(), shape.begin(), shape.end());
  }
  noteBytes_.insert(noteBytes_.end(), longhands.begin(), longhands.end());
  records_.push_back(rec);
  current_ = Assembly{};
}

void ReportCollector::attach(ImportedBlock block) {
  // Blocks left open run to the end of the text.
  for (std::uint32_t piece : openBlocks_) pieces_[piece].toTheEnd = true;
  openBlocks_.clear();
  if (text_.data() != reinterpret_cast<const char *>(importText_.data())) Bytes().swap(importText_);
  block_ = std::move(block);
  recordPlaces_.clear();
  const ByteSpan bytes = block_.bytes();
  BlockWalk(bytes, BlockKind::Style).forEach([&](const DecodedRecord &r) {
    const std::size_t offset = static_cast<std::size_t>(r.raw.data() - bytes.data());
    recordPlaces_.emplace_back(narrow(offset), narrow(r.raw.size()));
  });
  startPiece();
  // The first selector that names each record made it.
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const Piece &piece = pieces_[i];
    if (piece.kind != PieceKind::Rule) continue;
    for (std::uint32_t k = 0; k < selectorsOf(i).count && k < idsOf(i).count; ++k) {
      const std::uint32_t record = recordOf(piece, k);
      if (record == 0) continue;
      std::uint32_t &maker = at(makers_, record - 1, std::uint32_t{0});
      if (maker == 0) maker = piece.selectors + k + 1;
    }
  }
}

DecodedRecord ReportCollector::decoded(std::size_t number) const {
  const auto [offset, length] = recordPlaces_[number - 1];
  const ByteReader bytes(ByteSpan(block_.bytes().data() + offset, length), "record " + std::to_string(number));
  DecodedRecord r = decodeRecord(bytes, NameConvention::Import);
  r.number = number;
  return r;
}

// The dump's text for the field a note names: the text of the decoded
// field, or of each of its parts with its key (the flow flags), or else the
// number it holds.
std::string ReportCollector::fieldValue(const DecodedRecord &record, const RecordField &where) const {
  const host::FieldRow &row = host::fieldRow(where.field);
  // A field of the fixed part noted with no bits was left out on purpose
  // (widows and orphans of 1: no widow control).
  if (where.kind != RecordField::SubRecord && where.bits == 0) return "none (left out: its flag bit clear, so no two-line default)";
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
      if (where.index >= record.subRecords.size()) return "";
      const DecodedSubRecord &sub = record.subRecords[where.index];
      if (row.place == host::FieldPlace::Cell) return textOf(sub.cell).value_or("");
      std::string text;
      for (const Field &f : sub.fields)
        if (f.shown != Shown::Code && f.shown != Shown::Cell) appendJoined(text, " ", f.text);
      return text;
    }
  }
  return "";
}

void ReportCollector::readNotes(std::size_t number, std::vector<Note> &notes) const {
  notes.clear();
  if (number == 0 || number > records_.size()) return;
  const RecordData &rec = records_[number - 1];
  // The shape from shapes_, or in noteBytes_ before the longhands.
  std::size_t at = rec.first;
  std::size_t inShape = 0;
  const std::string *shape = rec.shape == kOwnShape ? nullptr : &shapes_[rec.shape];
  auto shapeByte = [&]() -> std::uint8_t { return shape ? static_cast<std::uint8_t>((*shape)[inShape++]) : noteBytes_[at++]; };
  auto number7 = [](auto &&next) {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = next();
      n |= std::uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return n;
    }
  };
  for (std::uint32_t k = 0; k < rec.notes; ++k) {
    Note n;
    const std::uint8_t head = shapeByte();
    n.where.kind = static_cast<RecordField::Kind>(head & 3);
    n.change = static_cast<ValueChange>(head >> 2);
    n.where.field = static_cast<host::RecordFieldId>(shapeByte());
    n.where.bits = static_cast<std::uint32_t>(number7(shapeByte));
    n.where.index = static_cast<std::uint32_t>(number7(shapeByte));
    n.longhands.resize(number7(shapeByte));
    notes.push_back(std::move(n));
  }
  std::int64_t previous = 0;
  for (Note &n : notes)
    for (std::uint32_t &l : n.longhands) {
      const std::uint64_t step = number7([&] { return noteBytes_[at++]; });
      previous += (step & 1) ? -static_cast<std::int64_t>((step + 1) >> 1) : static_cast<std::int64_t>(step >> 1);
      l = static_cast<std::uint32_t>(previous);
    }
}

void ReportCollector::startPiece() const {
  pieceRecordAt_.clear();
  pieceRecordsUsed_ = 0;
  if (pieceRecords_.size() > kPieceRecords) pieceRecords_[kPieceRecords].number = 0;
}

const ReportCollector::PieceRecord &ReportCollector::pieceRecord(std::size_t number, bool withValues) const {
  std::size_t slot = kPieceRecords;
  if (auto known = pieceRecordAt_.find(number); known != pieceRecordAt_.end()) {
    slot = known->second;
  } else if (pieceRecordsUsed_ < kPieceRecords) {
    slot = pieceRecordsUsed_++;
    pieceRecordAt_.emplace(number, slot);
  }
  if (pieceRecords_.size() <= slot) pieceRecords_.resize(slot + 1);
  PieceRecord &rec = pieceRecords_[slot];
  if (rec.number != number) {
    rec.number = number;
    rec.valued = false;
    rec.values.clear();
    readNotes(number, rec.notes);
  }
  if (withValues && !rec.valued) {
    rec.values.clear();
    if (number <= recordPlaces_.size()) {
      const DecodedRecord r = decoded(number);
      for (const Note &n : rec.notes) rec.values.push_back(fieldValue(r, n.where));
    }
    rec.valued = true;
  }
  return rec;
}

DeclarationReport ReportCollector::declaration(std::size_t index, const std::vector<std::size_t> &records,
                                         const std::string &ruleNoRecord, bool withValues) const {
  const Decl &decl = decls_[index];
  DeclarationReport d;
  auto [line, column] = lineColumn(decl.begin);
  d.line = line;
  d.column = column;
  d.property = propertyOf(decl);
  d.value = writtenValue(decl);
  d.read = decl.readApart ? arena_.get(reads_.at(narrow(index))) : d.value;
  d.bytesRemoved = decl.bytesRemoved;
  if (holdsReplaced(decl.begin, decl.end)) {
    // As written, with the characters the code page lacks.
    writtenText(decl.begin, decl.end, d.replaced);
    const std::string_view written = text_.substr(decl.begin, decl.end - decl.begin);
    const std::size_t colon = cssfilter::cutDeclaration<true>(written, 0).colon;
    std::vector<std::string> same;
    if (colon != std::string_view::npos) d.value = shrunk(writtenText(decl.begin + colon + 1, decl.end, same));
  }
  resolve(d, index, records, ruleNoRecord, withValues);
  markReplaced(d);
  return d;
}

void ReportCollector::resolve(DeclarationReport &d, std::size_t index,
                              const std::vector<std::size_t> &records, const std::string &ruleNoRecord,
                              bool withValues) const {
  const Decl &decl = decls_[index];
  static const Extra none;
  const Extra &extra = decl.extra ? extras_.at(narrow(index)) : none;
  for (ValueChange c : extra.changes) d.changes.push_back(changeKey(c));
  if (decl.unknown) {
    d.reason = DropReason::UnknownProperty;
    return;
  }
  if (extra.custom) {
    d.reason = DropReason::CustomProperty;
    return;
  }
  if (extra.empty) {
    d.reason = DropReason::EmptyValue;
    return;
  }
  if (extra.unclosed) {
    d.reason = DropReason::UnclosedString;
    return;
  }
  explainResolution(d, extra);
  RefusalWords words;
  for (const auto &[id, value] : extra.refused)
    appendJoined(words.refused, "; ", propertyName(id) + " \"" + value + "\" (wanted " +
                                          cssfilter::valueSyntax(id).words + ")");
  for (const std::string &p : extra.parts) appendJoined(words.parts, ", ", "\"" + p + "\"");

  const std::string unresolved = unresolvedText(d, extra);
  if (decl.count == 0) {
    if (extra.deferred && records.empty()) {
      d.reason = DropReason::NoRecord;
      d.detail = ruleNoRecord;
    } else if (!unresolved.empty() && extra.refused.empty()) {
      d.reason = DropReason::Unresolved;
      d.detail = unresolved;
    } else {
      explainNothingKept(d, !extra.refused.empty(), words);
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
  const Fates fates = gatherFates(d, decl, records, withValues);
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
  if (fates.anyStored) return markStored(d, decl, fates, words);
  explainNotStored(d, fates);
}

ReportCollector::Fates ReportCollector::gatherFates(DeclarationReport &d, const Decl &decl,
                                        const std::vector<std::size_t> &records, bool withValues) const {
  // Each longhand's records in the order of the rule's selectors: a group
  // of many selectors is walked once, not once for each of its longhands.
  std::unordered_map<std::size_t, std::size_t> position;
  for (std::size_t k = 0; k < records.size(); ++k) position.emplace(records[k], k);
  Fates fates;
  EntryIndex entries;
  std::vector<std::pair<std::size_t, const Outcome *>> into;  // position, outcome
  for (std::uint32_t i = 0; i < decl.count; ++i) {
    const std::uint32_t l = longhandOf(decl, i);
    into.clear();
    outcomes_.forEachOf(l, [&](std::size_t r, const Outcome &o) {
      if (auto at = position.find(r); at != position.end()) into.emplace_back(at->second, &o);
    });
    std::sort(into.begin(), into.end());
    for (const auto &[k, o] : into) {
      if (o->kind == Outcome::Stored) {
        fates.anyStored = true;
        addStored(d, entries, l, records[k], *o, withValues);
        fates.stored.insert(l);
      } else if (o->kind == Outcome::Overridden) {
        if (!fates.firstOverride) fates.firstOverride = *o;
      } else if (!fates.firstOther) {
        fates.firstOther = *o;
      }
    }
  }
  return fates;
}

// The stored entries of longhand `longhand` in record `record` (one per
// field; a field that several longhands of the declaration wrote names them
// all), and a note when one of its fields was written again.
void ReportCollector::addStored(DeclarationReport &d, EntryIndex &entries, std::uint32_t longhand, std::size_t r,
                                const Outcome &o, bool withValues) const {
  for (std::uint32_t i = 0; i < o.notes; ++i) {
    const std::size_t k = o.notes == 1 ? o.value : outcomeNotes_[o.value + i];
    const std::string name = propertyName(longhands_[longhand].id);
    const auto [same, added] = entries.emplace((std::uint64_t{narrow(r)} << 32) | narrow(k), d.stored.size());
    if (!added) {
      appendJoined(d.stored[same->second].longhand, ", ", name);
      continue;
    }
    const PieceRecord &rec = pieceRecord(r, withValues);
    const Note &n = rec.notes[k];
    StoredEntry e;
    e.record = r;
    e.field = fieldLabel(n.where.field);
    if (withValues && k < rec.values.size()) e.value = rec.values[k];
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
void ReportCollector::markStored(DeclarationReport &d, const Decl &decl, const Fates &fates,
                           const RefusalWords &words) const {
  for (const StoredEntry &e : d.stored)
    if (!e.change.empty() && std::find(d.changes.begin(), d.changes.end(), e.change) == d.changes.end())
      d.changes.push_back(e.change);
  if (d.bytesRemoved) d.changes.push_back("characters-removed");
  d.fate = d.changes.empty() ? Fate::Stored : Fate::Changed;
  if (!words.refused.empty()) d.notes.push_back("refused: " + words.refused);
  if (!words.parts.empty()) d.notes.push_back("no part took " + words.parts);
  std::string idle;
  for (std::uint32_t i = 0; i < decl.count; ++i) {
    const std::uint32_t l = longhandOf(decl, i);
    if (!fates.stored.count(l)) appendJoined(idle, ", ", propertyName(longhands_[l].id));
  }
  if (!idle.empty()) d.notes.push_back("set nothing: " + idle);
}

// How the resolving step came to the declaration's values: each var() with
// what replaced it and where from, each longhand value it rewrote.
void ReportCollector::explainResolution(DeclarationReport &d, const Extra &extra) const {
  auto add = [&](std::string text) {
    if (std::find(d.resolved.begin(), d.resolved.end(), text) == d.resolved.end())
      d.resolved.push_back(std::move(text));
  };
  for (const Substituted &v : extra.variables) {
    std::string text = "var(" + v.name + ") -> " + (v.text.empty() ? "(nothing)" : v.text);
    const auto owner = owners_.find(v.entry);
    if (owner == owners_.end()) {
      text += ", its fallback";
    } else {
      const std::uint32_t decl = owner->second.decl;
      text += ", from " + arena_.get(pieces_[pieceOf(decl)].text) + " at line " + std::to_string(lineOf(decls_[decl]));
    }
    add(std::move(text));
  }
  for (const Resolution &r : extra.resolutions) {
    // The declaration's own value once var() is replaced (which the var()
    // notes tell), or a longhand's.
    const std::string name = propertyName(r.id);
    if (lowered(r.from).find("var(") != std::string::npos) continue;
    add((name == lowered(d.property) ? "" : name + ": ") + r.from + " -> " + r.to);
  }
}

std::string ReportCollector::unresolvedText(const DeclarationReport &d, const Extra &extra) const {
  std::string text;
  for (const Failure &f : extra.unresolved) {
    const std::string name = propertyName(f.id);
    std::string piece = (name == lowered(d.property) ? "" : name + " ") + "\"" + f.value + "\": " +
                        unresolvedWords(f.why, f.variable);
    if (text.find(piece) == std::string::npos) appendJoined(text, "; ", piece);
  }
  return text;
}

// A declaration whose longhands some record kept but no field holds: the
// reason of the first that was not overridden, else of the first override.
void ReportCollector::explainNotStored(DeclarationReport &d, const Fates &fates) const {
  if (fates.firstOther) {
    if (fates.firstOther->kind == Outcome::WrittenOver) {
      d.reason = DropReason::WrittenOver;
      d.detail = details_[fates.firstOther->value];
    } else {
      d.reason = DropReason::NotMapped;
    }
  } else if (fates.firstOverride) {
    d.reason = DropReason::Overridden;
    const Decl &winner = decls_[longhands_[fates.firstOverride->value].decl];
    d.detail = "by line " + std::to_string(lineOf(winner)) + " (" + propertyOf(winner) + ")";
  } else {
    d.reason = DropReason::NotMapped;
  }
  d.changes.clear();
}

// The record and status of each selector of piece `i`; the records the
// rule's declarations go into, each once, in the order of its selectors.
std::vector<std::size_t> ReportCollector::placeSelectors(std::size_t i, RuleReport &rule) const {
  const Piece &piece = pieces_[i];
  std::vector<std::size_t> records;
  const Span ids = idsOf(i);
  if (rule.kind != PieceKind::Rule) return records;
  if (ids.count == 0) {
    for (SelectorReport &s : rule.selectors) s.status = "no-record";
    return records;
  }
  std::unordered_set<std::uint32_t> named, listed;  // selector ids, records
  for (std::size_t k = 0; k < rule.selectors.size() && k < ids.count; ++k) {
    SelectorReport &s = rule.selectors[k];
    const std::uint32_t id = selectorIds_[ids.first + k];
    const std::uint8_t refused = id < selectorRefused_.size() ? selectorRefused_[id] : kNotRefused;
    const std::uint32_t record = recordOf(piece, narrow(k));
    if (!named.insert(id).second) {
      // The group named the text before: the same record, merged once.
      s.status = "repeated";
      if (id < selectorRecord_.size() && selectorRecord_[id] != 0) s.record = selectorRecord_[id];
    } else if (refused != kNotRefused) {
      s.status = refused == kDuplicate ? "duplicate" : "unusable-name";
    } else if (record != 0) {
      s.record = record;
      if (listed.insert(record).second) records.push_back(record);
      const std::uint32_t first = firstRule_[id];
      if (first == i) {
        s.status = "new";
      } else {
        s.status = "earlier";
        s.earlierLine = lineColumn(pieces_[first].begin).first;
      }
    }
  }
  return records;
}

SelectorReport ReportCollector::selectorAt(std::uint32_t index) const {
  const Selector &sel = selectors_[index];
  SelectorReport s;
  s.name = arena_.get(sel.name);
  std::tie(s.line, s.column) = lineColumn(sel.begin);
  if (holdsReplaced(sel.begin, sel.end)) s.written = shrunk(writtenText(sel.begin, sel.end, s.replaced));
  return s;
}

std::uint32_t ReportCollector::recordOf(const Piece &piece, std::uint32_t k) const {
  const std::uint32_t id = selectorIds_[piece.ids + k];
  const std::uint8_t refused = id < selectorRefused_.size() ? selectorRefused_[id] : kNotRefused;
  if (refused != kNotRefused) return 0;
  return id < selectorRecord_.size() ? selectorRecord_[id] : 0;
}

RuleReport ReportCollector::piece(std::size_t i, bool withValues) const {
  const Piece &piece = pieces_[i];
  startPiece();
  RuleReport rule;
  rule.kind = piece.kind;
  std::tie(rule.line, rule.column) = lineColumn(piece.begin);
  rule.endLine = piece.toTheEnd ? lineStarts_.size() : lineColumn(piece.end).first;
  rule.text = arena_.get(piece.text);
  if (piece.bodyEnd > piece.bodyBegin)
    rule.body = ansiToUtf8(text_.substr(piece.bodyBegin, piece.bodyEnd - piece.bodyBegin));
  if (piece.emptyBody) rule.noRecord = "empty body";
  for (std::uint32_t k = 0; k < selectorsOf(i).count; ++k) rule.selectors.push_back(selectorAt(piece.selectors + k));
  const std::vector<std::size_t> records = placeSelectors(i, rule);
  // A selector written otherwise than the one that made its record: the
  // code page made the two the same name.
  for (std::uint32_t k = 0; k < rule.selectors.size(); ++k) {
    SelectorReport &s = rule.selectors[k];
    if (!s.record) continue;
    const std::optional<std::uint32_t> m = makerOf(*s.record);
    if (!m || *m == piece.selectors + k) continue;
    const SelectorReport maker = selectorAt(*m);
    const std::string &mine = s.written.empty() ? s.name : s.written;
    const std::string &theirs = maker.written.empty() ? maker.name : maker.written;
    if (mine == theirs) continue;
    s.collapsesWith = theirs;
    s.collapsesLine = maker.line;
    s.collapsesColumn = maker.column;
  }
  if (rule.kind == PieceKind::Rule && rule.noRecord.empty() && rule.selectors.empty())
    rule.noRecord = "no selector";
  for (std::uint32_t k = 0; k < declsOf(i).count; ++k)
    rule.declarations.push_back(declaration(piece.decls + k, records, rule.noRecord, withValues));
  return rule;
}

// The record, with the values dump shows.
RecordReport ReportCollector::record(std::size_t index) const {
  const RecordData &rec = records_[index];
  RecordReport out;
  out.number = rec.number;
  out.selector = rec.selector;
  std::optional<DecodedRecord> decodedRecord;
  if (rec.number <= recordPlaces_.size()) {
    decodedRecord = decoded(rec.number);
    out.name = decodedRecord->name;
    const char *kind = kindWord(decodedRecord->kind);
    out.kind = kind ? kind : "kind " + std::to_string(decodedRecord->kind);
  }
  readNotes(index + 1, notesRead_);
  for (const Note &n : notesRead_) {
    ReportField f;
    f.where = n.where;
    f.label = fieldLabel(f.where.field);
    f.change = changeKey(n.change);
    if (decodedRecord) f.value = fieldValue(*decodedRecord, f.where);
    for (std::uint32_t longhand : n.longhands) {
      const Longhand &l = longhands_[longhand];
      const std::uint32_t rule = pieceOf(l.decl);
      f.from.push_back({rule, l.decl - pieces_[rule].decls, propertyName(l.id)});
    }
    out.formatting = out.formatting || !f.from.empty();
    out.fields.push_back(std::move(f));
  }
  return out;
}

std::pair<std::string, bool> ReportCollector::kindAndFormatting(std::size_t number) const {
  std::string kind;
  if (number <= recordPlaces_.size()) {
    const auto [offset, length] = recordPlaces_[number - 1];
    ByteReader raw(ByteSpan(block_.bytes().data() + offset, length), "record");
    const std::uint16_t k = raw.u16(host::record::Kind);
    const char *word = kindWord(k);
    kind = word ? word : "kind " + std::to_string(k);
  }
  const bool formatting = number >= 1 && number <= records_.size() && records_[number - 1].formatting;
  return {kind, formatting};
}

std::size_t ReportCollector::recordsWithFormatting() const {
  std::size_t n = 0;
  for (const RecordData &rec : records_) n += rec.formatting ? 1 : 0;
  return n;
}

void ReportCollector::place(const FieldSource &src, std::size_t &line, std::size_t &column,
                            std::string &property) const {
  const Decl &d = decls_[pieces_[src.rule].decls + src.declaration];
  std::tie(line, column) = lineColumn(d.begin);
  property = propertyOf(d);
}

// The counts of the closing summary but those of the records, a piece at a
// time.
class SummaryTally {
 public:
  void add(const RuleReport &rule) {
    switch (rule.kind) {
      case PieceKind::Rule: ++s_.rules; break;
      case PieceKind::AtRule: ++s_.atRules; break;
      case PieceKind::AtRuleRead: ++s_.atRulesRead; break;
      case PieceKind::AtStatement: ++s_.atStatements; break;
      case PieceKind::StrayText: ++s_.strayTexts; break;
      case PieceKind::UnfinishedPrelude: ++s_.unfinished; break;
      case PieceKind::BodyWithoutSelector: ++s_.bodiesWithoutSelector; break;
    }
    if (rule.kind == PieceKind::Rule && !rule.noRecord.empty()) ++s_.rulesWithoutRecord;
    for (const SelectorReport &sel : rule.selectors) {
      ++s_.selectors;
      if (sel.status == "earlier") ++s_.selectorsOfEarlierRecords;
      if (sel.status == "duplicate") ++s_.duplicateSelectors;
      if (sel.status == "unusable-name") ++s_.unusableSelectors;
    }
    for (const DeclarationReport &d : rule.declarations) {
      ++s_.declarations;
      if (d.reason != DropReason::UnknownProperty && d.reason != DropReason::CustomProperty) {
        ++s_.inVocabulary;
        if (d.fate != Fate::Dropped) ++s_.landed;
      }
      switch (d.fate) {
        case Fate::Stored: ++s_.stored; break;
        case Fate::Changed:
          ++s_.changed;
          for (const std::string &c : d.changes) ++s_.changes[c];
          break;
        case Fate::Dropped:
          ++s_.dropped;
          ++s_.droppedBy[d.reason];
          ++droppedProperties_[d.property];
          break;
      }
    }
  }
  ReportSummary finish() {
    s_.topDropped.assign(droppedProperties_.begin(), droppedProperties_.end());
    std::stable_sort(s_.topDropped.begin(), s_.topDropped.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    if (s_.topDropped.size() > 10) s_.topDropped.resize(10);
    return std::move(s_);
  }

 private:
  ReportSummary s_;
  std::map<std::string, std::size_t> droppedProperties_;
};

namespace {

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
    case DropReason::UnclosedString: return "unclosed-string";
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
    case DropReason::UnclosedString: return "a string in it is not closed on its line (CSS drops such a declaration)";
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


namespace {

// "1 stray text", "2 stray texts".
std::string count(std::size_t n, const std::string &thing, const std::string &things = "") {
  return std::to_string(n) + " " + (n == 1 ? thing : things.empty() ? thing + "s" : things);
}

}  // namespace

std::string summaryText(const std::string &file, const ReportSummary &s) {
  std::string out;
  out += "summary of " + file + "\n";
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

std::string selectorLine(const SelectorReport &s, const RuleReport &rule, const ReportSource &report) {
  std::string out = "  " + (s.name.empty() ? std::string("(empty name)") : s.name);
  if (!s.written.empty()) {
    std::string lacked;
    for (const std::string &c : s.replaced) appendJoined(lacked, ", ", c);
    out += " (written " + s.written + "; " + kFilterCodePage + " has no " + lacked + ")";
  }
  out += " -> ";
  if (s.record) {
    const auto [kind, formatting] = report.kindAndFormatting(*s.record);
    out += "record " + std::to_string(*s.record) + " (" + kind + (formatting ? "" : ", no formatting") + ")";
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

std::string ruleText(const RuleReport &rule, std::size_t ruleNumber, const ReportSource &report,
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

// The fields of each record that no declaration set, under a heading when
// there are any.
void writeRecordDefaults(const ReportSource &report, TextSink &out) {
  bool any = false;
  report.forEachRecord([&](const RecordReport &r) {
    std::string fields;
    for (const ReportField &f : r.fields)
      if (f.from.empty()) appendJoined(fields, ", ", f.label + (f.value.empty() ? "" : " " + f.value));
    if (fields.empty()) return;
    if (!any) out << "\nrecord defaults (no declaration set them)\n";
    any = true;
    out << "  record " + std::to_string(r.number) + " " + r.name + ": " + fields + "\n";
  });
}

// Builds, from the same calls as JsonWriter, the Json value whose dump(2)
// is the text JsonWriter writes: for callers that want the report as a
// value (the Python module), and for the fuzzer that holds the written
// text to that dump.
class JsonBuilder {
 public:
  void beginObject() { open(Json::object()); }
  void endObject() { open_.pop_back(); }
  void beginArray() { open(Json::array()); }
  void endArray() { open_.pop_back(); }
  void key(std::string_view k) { key_.assign(k); }
  void string(std::string_view text) { put(Json(std::string(text))); }
  void stringOrNull(const std::string &text) { put(text.empty() ? Json(nullptr) : Json(text)); }
  void number(std::size_t n) { put(Json(n)); }
  void boolean(bool b) { put(Json(b)); }
  void null() { put(Json(nullptr)); }
  void strings(const std::vector<std::string> &list) { put(Json(list)); }
  void value(const Json &j) { put(j); }
  Json take() { return std::move(root_); }

 private:
  // The value put in the object or array open last (or as the whole
  // value), under the key given last in an object.  A value open is not
  // moved while values go into it, since its own container takes nothing
  // until it is closed.
  Json &put(Json v) {
    if (open_.empty()) return root_ = std::move(v);
    Json &into = *open_.back();
    if (into.is_object()) return into[key_] = std::move(v);
    into.push_back(std::move(v));
    return into.back();
  }
  void open(Json empty) { open_.push_back(&put(std::move(empty))); }

  Json root_;
  std::vector<Json *> open_;
  std::string key_;
};

template <class Writer>
void writeSelector(const SelectorReport &s, Writer &w) {
  w.beginObject();
  w.key("name");
  w.string(s.name);
  w.key("record");
  if (s.record) {
    w.number(*s.record);
  } else {
    w.null();
  }
  w.key("status");
  w.stringOrNull(s.status);
  if (s.status == "earlier") {
    w.key("earlierLine");
    w.number(s.earlierLine);
  }
  if (!s.written.empty()) {
    w.key("written");
    w.string(s.written);
    w.key("replaced");
    w.strings(s.replaced);
  }
  if (!s.collapsesWith.empty()) {
    w.key("collapsesWith");
    w.beginObject();
    w.key("name");
    w.string(s.collapsesWith);
    w.key("line");
    w.number(s.collapsesLine);
    w.key("column");
    w.number(s.collapsesColumn);
    w.endObject();
  }
  w.endObject();
}

template <class Writer>
void writeDeclaration(const DeclarationReport &d, Writer &w) {
  w.beginObject();
  w.key("line");
  w.number(d.line);
  w.key("column");
  w.number(d.column);
  w.key("property");
  w.string(d.property);
  w.key("value");
  w.string(d.value);
  w.key("read");
  w.string(d.read);
  w.key("charactersRemoved");
  w.boolean(d.bytesRemoved);
  w.key("fate");
  w.string(fateKey(d.fate));
  w.key("reason");
  if (d.fate == Fate::Dropped) {
    w.string(reasonKey(d.reason));
  } else {
    w.null();
  }
  w.key("detail");
  w.stringOrNull(d.detail);
  w.key("changes");
  w.strings(d.changes);
  w.key("stored");
  w.beginArray();
  for (const StoredEntry &e : d.stored) {
    w.beginObject();
    w.key("record");
    w.number(e.record);
    w.key("field");
    w.string(e.field);
    w.key("value");
    w.string(e.value);
    w.key("longhand");
    w.string(e.longhand);
    w.key("change");
    w.stringOrNull(e.change);
    w.endObject();
  }
  w.endArray();
  w.key("notes");
  w.strings(d.notes);
  w.key("resolved");
  w.strings(d.resolved);
  w.endObject();
}

// A rule of the report's "rules".
template <class Writer>
void writeRule(const RuleReport &rule, const ReportFilter &filter, Writer &w) {
  w.beginObject();
  w.key("kind");
  w.string(pieceKey(rule.kind));
  w.key("line");
  w.number(rule.line);
  w.key("column");
  w.number(rule.column);
  w.key("endLine");
  w.number(rule.endLine);
  w.key("text");
  w.string(rule.text);
  if (rule.kind == PieceKind::Rule) {
    w.key("noRecord");
    w.stringOrNull(rule.noRecord);
    w.key("selectors");
    w.beginArray();
    for (const SelectorReport &s : rule.selectors) writeSelector(s, w);
    w.endArray();
    w.key("declarations");
    w.beginArray();
    for (const DeclarationReport &d : rule.declarations)
      if (shownDeclaration(d, filter)) writeDeclaration(d, w);
    w.endArray();
  }
  w.endObject();
}

// A record of the report's "records".
template <class Writer>
void writeRecord(const RecordReport &rec, const ReportSource &report, Writer &w) {
  w.beginObject();
  w.key("number");
  w.number(rec.number);
  w.key("name");
  w.string(rec.name);
  w.key("kind");
  w.string(rec.kind);
  w.key("formatting");
  w.boolean(rec.formatting);
  // Kept for readers of version 1: the export refuses no name, it
  // writes what a selector cannot carry as escapes.
  w.key("exportRefuses");
  w.null();
  w.key("fields");
  w.beginArray();
  std::string property;
  for (const ReportField &f : rec.fields) {
    w.beginObject();
    w.key("field");
    w.string(f.label);
    w.key("subRecord");
    if (f.where.kind == RecordField::SubRecord) {
      w.number(f.where.index);
    } else {
      w.null();
    }
    w.key("value");
    w.string(f.value);
    w.key("change");
    w.stringOrNull(f.change);
    w.key("from");
    w.beginArray();
    for (const FieldSource &src : f.from) {
      std::size_t line = 0, column = 0;
      report.place(src, line, column, property);
      w.beginObject();
      w.key("line");
      w.number(line);
      w.key("column");
      w.number(column);
      w.key("property");
      w.string(property);
      w.key("longhand");
      w.string(src.longhand);
      w.endObject();
    }
    w.endArray();
    w.endObject();
  }
  w.endArray();
  w.endObject();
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

namespace {

void writeTable(const ReportSource &report, const ReportFilter &filter, TextSink &out) {
  out << report.file() << "\n";
  std::size_t ruleNumber = 0;
  report.forEachPiece([&](const RuleReport &rule) {
    if (rule.kind == PieceKind::Rule) ++ruleNumber;
    if (shownPiece(rule, filter)) out << ruleText(rule, ruleNumber, report, filter);
  });
  if (!filter.onlyDropped) writeRecordDefaults(report, out);
  out << "\n" << summaryText(report.file(), report.summary());
}

// The report's JSON document, to either writer.
template <class Writer>
void writeDocument(const ReportSource &report, const ReportFilter &filter, Writer &w) {
  w.beginObject();
  w.key("schema");
  w.string("cssfilter-report");
  w.key("version");
  w.number(kReportSchemaVersion);
  w.key("file");
  w.string(report.file());
  w.key("rules");
  w.beginArray();
  report.forEachPiece([&](const RuleReport &rule) {
    if (shownPiece(rule, filter)) writeRule(rule, filter, w);
  });
  w.endArray();
  if (!filter.onlyDropped) {
    w.key("records");
    w.beginArray();
    report.forEachRecord([&](const RecordReport &rec) { writeRecord(rec, report, w); });
    w.endArray();
  }
  w.key("summary");
  w.value(summaryToJson(report.summary()));
  w.endObject();
}

// reportToJson's text, dumped with an indent of 2, written as it is made.
void writeJson(const ReportSource &report, const ReportFilter &filter, TextSink &out) {
  JsonWriter w(out);
  writeDocument(report, filter, w);
  out << "\n";
}

}  // namespace

void WholeReport::forEachPiece(const std::function<void(const RuleReport &)> &visit) const {
  for (const RuleReport &rule : report_.rules) visit(rule);
}
void WholeReport::forEachRecord(const std::function<void(const RecordReport &)> &visit) const {
  for (const RecordReport &rec : report_.records) visit(rec);
}
std::pair<std::string, bool> WholeReport::kindAndFormatting(std::size_t number) const {
  const RecordReport &r = report_.records[number - 1];
  return {r.kind, r.formatting};
}
void WholeReport::place(const FieldSource &src, std::size_t &line, std::size_t &column,
                        std::string &property) const {
  const DeclarationReport &d = report_.rules[src.rule].declarations[src.declaration];
  line = d.line;
  column = d.column;
  property = d.property;
}
std::optional<SelectorReport> WholeReport::maker(std::size_t record) const {
  for (const RuleReport &rule : report_.rules)
    for (const SelectorReport &s : rule.selectors)
      if (s.record == record) return s;
  return std::nullopt;
}

std::string summaryText(const ImportReport &report) { return summaryText(report.file, report.summary); }

std::string reportToTable(const ImportReport &report, const ReportFilter &filter) {
  Bytes text;
  TextSink out(text);
  writeTable(WholeReport(report), filter, out);
  return std::string(text.begin(), text.end());
}

Json reportToJson(const ImportReport &report, const ReportFilter &filter) {
  JsonBuilder b;
  writeDocument(WholeReport(report), filter, b);
  return b.take();
}

// ---- a report written as it is made ------------------------------------------------

ReportSession::ReportSession(std::string file, Bytes &&text)
    : file_(std::move(file)), collector_(std::make_unique<ReportCollector>()) {
  const std::span<const std::uint8_t> kept = collector_->keep(std::move(text));
  ImportedBlock block;
  try {
    block = runImportInPlace(kept, collector_.get());
  } catch (const FilterFailure &) {
    if (collector_->outOfMemory()) throw std::bad_alloc();  // what the import saw is not the cause
    throw;
  }
  if (collector_->outOfMemory()) throw std::bad_alloc();
  collector_->attach(std::move(block));
}
ReportSession::~ReportSession() = default;
ReportSession::ReportSession(ReportSession &&) noexcept = default;

ByteSpan ReportSession::block() const { return collector_->block(); }
ImportedBlock ReportSession::releaseBlock() {
  ImportedBlock block = collector_->releaseBlock();
  collector_.reset();
  return block;
}

void ReportSession::forEachPiece(const std::function<void(const RuleReport &)> &visit) const {
  // The summary, when not yet made, is counted from the pieces as they are
  // written: the printers end with it, and a walk of its own would make
  // every piece twice.
  std::optional<SummaryTally> tally;
  if (!summary_) tally.emplace();
  for (std::size_t i = 0; i < collector_->pieceCount(); ++i) {
    const RuleReport rule = collector_->piece(i, true);
    if (tally) tally->add(rule);
    visit(rule);
  }
  if (tally && !summary_) summary_ = finishSummary(std::move(*tally));
}

ReportSummary ReportSession::finishSummary(SummaryTally &&tally) const {
  ReportSummary s = tally.finish();
  s.records = collector_->recordCount();
  s.recordsWithFormatting = collector_->recordsWithFormatting();
  return s;
}
void ReportSession::forEachRecord(const std::function<void(const RecordReport &)> &visit) const {
  for (std::size_t i = 0; i < collector_->recordCount(); ++i) visit(collector_->record(i));
}
std::pair<std::string, bool> ReportSession::kindAndFormatting(std::size_t number) const {
  return collector_->kindAndFormatting(number);
}
std::optional<SelectorReport> ReportSession::maker(std::size_t record) const {
  const std::optional<std::uint32_t> index = collector_->makerOf(record);
  if (!index) return std::nullopt;
  return collector_->selectorAt(*index);
}
void ReportSession::place(const FieldSource &src, std::size_t &line, std::size_t &column,
                          std::string &property) const {
  collector_->place(src, line, column, property);
}

const ReportSummary &ReportSession::summary() const {
  if (!summary_) {
    // Asked for before the pieces are written: a walk of its own, without
    // the stored values, which only the printed pieces need.
    SummaryTally tally;
    for (std::size_t i = 0; i < collector_->pieceCount(); ++i) tally.add(collector_->piece(i, false));
    summary_ = finishSummary(std::move(tally));
  }
  return *summary_;
}

ImportReport ReportSession::whole() const {
  ImportReport report;
  report.file = file_;
  forEachRecord([&](const RecordReport &rec) { report.records.push_back(rec); });
  forEachPiece([&](const RuleReport &rule) { report.rules.push_back(rule); });
  report.summary = summary();
  const ByteSpan bytes = block();
  report.block.assign(bytes.begin(), bytes.end());
  return report;
}

void writeReportTable(const ReportSession &session, const ReportFilter &filter, TextSink &out) {
  writeTable(session, filter, out);
}
void writeReportJson(const ReportSession &session, const ReportFilter &filter, TextSink &out) {
  writeJson(session, filter, out);
}
std::string summaryText(const ReportSession &session) {
  return summaryText(session.file(), session.summary());
}

ImportReport reportImport(const std::string &file, const Bytes &text) {
  return ReportSession(file, Bytes(text)).whole();
}

}  // namespace cssfilter_cli

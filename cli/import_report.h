// What became of every rule and declaration of a style sheet on import, and
// why: collected from the import's own diagnostics while it converts the
// sheet (the records it describes are the ones that import returns), then
// completed with the stored values as dump shows them.
//
// JSON schema "cssfilter-report", version 1: see the README.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "block_decoder.h"
#include "host_io.h"
#include "import/import_diagnostics.h"

namespace cssfilter_cli {

inline constexpr int kReportSchemaVersion = 1;

enum class Fate { Stored, Changed, Dropped };
const char *fateKey(Fate fate);  // "stored", "changed", "dropped": the JSON's words

// Why a declaration set nothing.  The words in reasonKey are the JSON's.
enum class DropReason {
  None,
  UnknownProperty,     // a property outside the vocabulary
  ValueRefused,        // the value check refused it
  CharactersRemoved,   // refused once the parser had removed characters
  ShorthandPartRefused,
  NotMapped,           // accepted, but no mapping wrote a field from it
  Overridden,          // a later declaration of the property won the merge
  WrittenOver,         // its field was written again from another property
  NoRecord,            // its rule made no record
  EmptyValue,          // nothing after the property name
  UnclosedString,      // holds a string that a line break ended unclosed
  CustomProperty,      // "--name: value": no field, var() reads it
  Unresolved,          // var(), a math function or a colour the resolving step could not resolve
  OnlyClassified,      // its only effect: the record became a table cell
};
const char *reasonKey(DropReason reason);
const char *reasonWords(DropReason reason);
struct DeclarationReport;
// Why a dropped declaration set nothing, as the report says it: the
// reason's words and its detail.
std::string droppedText(const DeclarationReport &d);

// A field of a record and where its value came from.
struct FieldSource {
  std::size_t rule = 0;         // index into ImportReport::rules
  std::size_t declaration = 0;  // index into that rule's declarations
  std::string longhand;         // the property the mapping read
};
struct ReportField {
  cssfilter::RecordField where{};
  std::string label;   // "fontSize", "margin", "cell.leftPadding", ...
  std::string value;   // as dump shows it
  std::string change;  // "", "rounded", "clamped", ...
  std::vector<FieldSource> from;  // empty: a default of the record
};
struct RecordReport {
  std::size_t number = 0;  // from 1
  std::string name;        // UTF-8
  std::string kind;        // "paragraph", "character", "none"
  std::size_t selector = 0;
  bool formatting = false;  // a field written from a declaration
  std::vector<ReportField> fields;
};

struct StoredEntry {
  std::size_t record = 0;  // from 1
  std::string field;
  std::string value;
  std::string change;
  std::string longhand;  // the longhands it came from, ", " between them
  std::size_t note = 0;  // index into the record's fields
};
struct DeclarationReport {
  std::size_t line = 0, column = 0;
  std::string property;  // as the parser cut it
  std::string value;     // as written (whitespace runs shrunk)
  std::string read;      // the value the parser kept
  bool bytesRemoved = false;
  Fate fate = Fate::Dropped;
  DropReason reason = DropReason::None;
  std::string detail;                 // what the check wanted, which line, ...
  std::vector<std::string> changes;   // for Changed
  std::vector<StoredEntry> stored;
  std::vector<std::string> notes;     // parts refused of a declaration that stored something
  std::vector<std::string> replaced;  // characters of it the code page lacks
  std::vector<std::string> resolved;  // how the resolving step came to its values
};

struct SelectorReport {
  std::string name;  // UTF-8
  std::optional<std::size_t> record;  // from 1
  // "new" (this rule makes the record), "earlier" (an earlier rule made it;
  // this rule's declarations merge into it), "repeated" (the group named it
  // before), "duplicate" (another selector gives the same record name),
  // "unusable-name", "no-record" (its rule makes none).
  std::string status;
  std::size_t earlierLine = 0;  // "earlier": the line of the rule that made it
  std::size_t line = 0, column = 0;  // where its piece of the prelude starts
  // When the sheet writes characters the code page lacks in it: the name as
  // written (the record's name holds the default character for them), and
  // those characters.
  std::string written;
  std::vector<std::string> replaced;
  // A selector written otherwise than the one that made its record, which
  // the code page made the same name: that selector as written, and where.
  std::string collapsesWith;
  std::size_t collapsesLine = 0, collapsesColumn = 0;
};

enum class PieceKind {
  Rule,
  AtRule,      // passed over, nested rules and all
  AtRuleRead,  // its rules are read as the sheet's own
  AtStatement,
  StrayText,
  UnfinishedPrelude,
  BodyWithoutSelector,
};
const char *pieceKey(PieceKind kind);

struct RuleReport {
  PieceKind kind = PieceKind::Rule;
  std::size_t line = 0, column = 0, endLine = 0;
  std::string text;  // the prelude, or the start of the passed-over text
  std::string body;  // a style rule's body as written, between its braces
  std::string noRecord;  // why the rule makes no record ("empty body", "no selector")
  std::vector<SelectorReport> selectors;
  std::vector<DeclarationReport> declarations;
};

struct ReportSummary {
  std::size_t rules = 0, atRules = 0, atRulesRead = 0, atStatements = 0, strayTexts = 0,
              bodiesWithoutSelector = 0, unfinished = 0, rulesWithoutRecord = 0;
  std::size_t selectors = 0, records = 0, recordsWithFormatting = 0, selectorsOfEarlierRecords = 0,
              duplicateSelectors = 0, unusableSelectors = 0;
  std::size_t declarations = 0, stored = 0, changed = 0, dropped = 0;
  // Declarations of a property the import knows (all but unknown and custom
  // properties), and how many of them land in a record (stored or changed).
  std::size_t inVocabulary = 0, landed = 0;
  std::map<std::string, std::size_t> changes;  // by change key
  std::map<DropReason, std::size_t> droppedBy;
  std::vector<std::pair<std::string, std::size_t>> topDropped;  // property, count
};

struct ImportReport {
  std::string file;
  std::vector<RuleReport> rules;
  std::vector<RecordReport> records;
  ReportSummary summary;
  Bytes block;  // the HostStyleBlock the import returned
};

// Runs the import of `text` (an import text, as importText makes it) with the
// diagnostics attached and builds the whole report.  Throws FilterFailure as
// runImport does.
ImportReport reportImport(const std::string &file, const Bytes &text);

struct ReportFilter {
  bool onlyDropped = false;
};
std::string reportToTable(const ImportReport &report, const ReportFilter &filter);
Json reportToJson(const ImportReport &report, const ReportFilter &filter);
// What became of one declaration, as the table says it under the
// declaration: "stored: fontSize 12pt", "changed (rounded): ...", "dropped:
// value refused by the check: ...".  With `severalRecords` each stored entry
// names its record (a rule whose selectors give more than one).
std::string fateText(const DeclarationReport &d, bool severalRecords);
// The closing summary alone, as the table ends with it.
std::string summaryText(const ImportReport &report);
std::string summaryText(const std::string &file, const ReportSummary &summary);

// What the report's printers read: the pieces and records one at a time, in
// order, and what a line of one says about another.
class ReportSource {
 public:
  virtual const std::string &file() const = 0;
  virtual void forEachPiece(const std::function<void(const RuleReport &)> &visit) const = 0;
  virtual void forEachRecord(const std::function<void(const RecordReport &)> &visit) const = 0;
  // Record `number`'s kind ("paragraph", ...) and whether it has formatting.
  virtual std::pair<std::string, bool> kindAndFormatting(std::size_t number) const = 0;
  // The line, column and property of the declaration a field came from.
  virtual void place(const FieldSource &src, std::size_t &line, std::size_t &column,
                     std::string &property) const = 0;
  virtual const ReportSummary &summary() const = 0;
  // The selector that made record `number` (the first that names it), as
  // the report names it.
  virtual std::optional<SelectorReport> maker(std::size_t number) const = 0;

 protected:
  ~ReportSource() = default;
};

// An ImportReport, held whole, as a source.
class WholeReport final : public ReportSource {
 public:
  explicit WholeReport(const ImportReport &report) : report_(report) {}
  const std::string &file() const override { return report_.file; }
  void forEachPiece(const std::function<void(const RuleReport &)> &visit) const override;
  void forEachRecord(const std::function<void(const RecordReport &)> &visit) const override;
  std::pair<std::string, bool> kindAndFormatting(std::size_t number) const override;
  void place(const FieldSource &src, std::size_t &line, std::size_t &column, std::string &property) const override;
  const ReportSummary &summary() const override { return report_.summary; }
  std::optional<SelectorReport> maker(std::size_t number) const override;

 private:
  const ImportReport &report_;
};

class ReportCollector;
class SummaryTally;

// A report written as it is made: the import runs once, with the
// diagnostics attached, and keeps a compact account of the sheet; each
// piece and record of the report is made from it and from the block only
// when it is written, so that memory holds the sheet, the block and that
// account, never the whole report.  Throws FilterFailure as runImport does
// and MalformedBlock for a block that does not hold together.
class ReportSession final : public ReportSource {
 public:
  ReportSession(std::string file, Bytes &&text);
  ~ReportSession();
  ReportSession(ReportSession &&) noexcept;

  const std::string &file() const override { return file_; }
  void forEachPiece(const std::function<void(const RuleReport &)> &visit) const override;
  void forEachRecord(const std::function<void(const RecordReport &)> &visit) const override;
  std::pair<std::string, bool> kindAndFormatting(std::size_t number) const override;
  void place(const FieldSource &src, std::size_t &line, std::size_t &column, std::string &property) const override;
  std::optional<SelectorReport> maker(std::size_t number) const override;
  // Counted by the first walk of the pieces (forEachPiece), or when asked
  // for before one, by a walk of its own.
  const ReportSummary &summary() const override;

  ByteSpan block() const;  // the HostStyleBlock the import returned
  // The block; the session holds nothing more after it.
  ImportedBlock releaseBlock();
  ImportReport whole() const;

 private:
  std::string file_;
  ReportSummary finishSummary(SummaryTally &&tally) const;

  std::unique_ptr<ReportCollector> collector_;
  mutable std::optional<ReportSummary> summary_;
};

class TextSink;
void writeReportTable(const ReportSession &session, const ReportFilter &filter, TextSink &out);
void writeReportJson(const ReportSession &session, const ReportFilter &filter, TextSink &out);  // with its newline
std::string summaryText(const ReportSession &session);

}  // namespace cssfilter_cli

// Reads a HostStyleBlock or a HostDocumentBlock into a neutral description
// (header facts, one entry per style record with its fields in readable
// units, its sub-records by name) and prints that as a table or as JSON.
//
// Every read is bounds-checked: a block that does not hold together throws
// MalformedBlock with the reason; nothing is read outside the given bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "block_format.h"
#include "le_bytes.h"

namespace cssfilter_cli {

using Json = nlohmann::ordered_json;

// How the table shows a value of a sub-record after the sub-record's name.
enum class Shown : std::uint8_t {
  Named,  // " key=text"
  Bare,   // " text": the name says what it is
  Code,   // " (text)": the number behind the word shown before it
  Cell,   // " text": the parts of a cell's CellExtension
};

// One decoded value: its JSON key and value and the text the table shows.
struct Field {
  std::string key;
  Json value;
  std::string text;
  bool quiet = false;  // left out of the table (a "no" that only adds noise)
  std::optional<host::RecordFieldId> id = std::nullopt;  // the record field it shows
  Shown shown = Shown::Named;
};

struct DecodedSubRecord {
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  std::string name;           // "display", "margin", ... or "type N"
  std::vector<Field> fields;  // without the type
  std::vector<Field> cell;    // the parts of a table cell's CellExtension, when it has one
};

struct DecodedRecord {
  std::size_t number = 0;  // from 1, in block order
  std::uint32_t length = 0;
  std::uint16_t kind = 0;
  std::uint16_t basedOn = 0;
  std::string name;           // UTF-8
  std::vector<Field> fields;  // the fields whose flag bits are set
  std::vector<DecodedSubRecord> subRecords;
  ByteSpan raw;               // the whole record, inside the decoded bytes (which must outlive it)
};

enum class BlockKind { Style, Document };

struct DecodedBlock {
  BlockKind kind = BlockKind::Style;
  std::vector<Field> header;
  std::vector<DecodedRecord> records;
};

// How a record's name length (offset 246) counts: the import writes the
// UTF-16 bytes alone, the host counts the terminating zero code unit too.
enum class NameConvention { Import, Host };

// A HostStyleBlock starts with a 16-byte header holding 16 and 100 at
// offsets 4 and 8; anything else is taken for a HostDocumentBlock.
bool isStyleBlock(ByteSpan bytes);

// The widths of the table's columns (and the number of records) that the
// records give; the table's layout is known only once every record is.
struct TableLayout {
  std::size_t records = 0;
  std::size_t numberWidth = 1, nameWidth = 4, kindWidth = 4;
  void add(const DecodedRecord &record);
};

// Bytes of a file beyond the block its header says it is: a HostStyleBlock
// gives its size, so whatever follows that size belongs to no block.  (A
// HostDocumentBlock gives no size of its own; a host's block may be longer
// than what it holds.)
struct StrayBytes {
  std::size_t blockSize = 0;  // as the header gives it
  std::size_t fileSize = 0;
  std::size_t count() const { return fileSize > blockSize ? fileSize - blockSize : 0; }
};

// A block's header, read and checked (MalformedBlock) at construction, and
// its records, decoded one at a time on each walk: a large block is never
// held decoded.  The bytes must outlive the walk.
class BlockWalk {
 public:
  BlockWalk(ByteSpan bytes, BlockKind kind);
  static BlockWalk of(ByteSpan bytes);  // the kind by isStyleBlock

  BlockKind kind() const { return kind_; }
  const std::vector<Field> &header() const { return header_; }
  // Calls `visit` with each record in block order; throws MalformedBlock
  // at the first that does not hold together.
  void forEach(const std::function<void(const DecodedRecord &)> &visit) const;
  // Walks every record once: a block that passes is written without a
  // failure half-way.  A HostStyleBlock whose records end before the size
  // its header gives is malformed.
  TableLayout check() const;
  // What follows the block in its file (none for a HostDocumentBlock).
  StrayBytes strayBytes() const { return stray_; }
  DecodedBlock decodeAll() const;

 private:
  // forEach, returning the offset where the last record ends.
  std::size_t walk(const std::function<void(const DecodedRecord &)> &visit) const;
  void readStyleHeader(ByteSpan bytes);
  void readDocumentHeader(ByteSpan bytes);

  BlockKind kind_;
  std::vector<Field> header_;
  ByteReader records_;  // the bytes the records' offsets count in
  std::size_t first_ = 0;
  std::uint64_t count_ = 0;
  NameConvention names_ = NameConvention::Import;
  StrayBytes stray_;
};

DecodedBlock decodeStyleBlock(ByteSpan bytes);
DecodedBlock decodeDocumentBlock(ByteSpan bytes);
DecodedBlock decodeBlock(ByteSpan bytes);

// One record (its bytes from the length word to its end).
DecodedRecord decodeRecord(const ByteReader &record, NameConvention names);

Json blockToJson(const DecodedBlock &block);
std::string blockToTable(const DecodedBlock &block);
// The same text, written as each record is decoded (after check()).
class TextSink;
void writeBlockTable(const BlockWalk &walk, const TableLayout &layout, TextSink &out);
void writeBlockJson(const BlockWalk &walk, TextSink &out);  // with its closing newline

// Shared with the builder: the words the JSON uses for coded values.
const char *kindWord(std::uint16_t kind);           // nullptr when not 0, 1 or 2
const char *alignWord(unsigned align);              // 0..3
const char *listTypeWord(std::uint16_t type);       // nullptr when unknown
const char *bulletWord(std::uint8_t bullet);        // nullptr when unknown

// Appends `piece` to `list`, after `separator` unless the list is empty.
inline void appendJoined(std::string &list, const char *separator, const std::string &piece) {
  if (!list.empty()) list += separator;
  list += piece;
}

}  // namespace cssfilter_cli

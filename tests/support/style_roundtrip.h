// A host's styles through the filter and back, field by field: the records
// are exported (QM_Export), the text imported (QM_Import), and the import's
// records handed back as the host stores them, so that they can be exported
// again.  The comparison reads the fields that both directions carry, with
// the meaning the export gives them: a paragraph style is written in full,
// so a field whose flag bit is clear is the host's "none" value; a character
// style states only what its flag bits say, so such a field is absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/record_fields.h"
#include "support/document_builder.h"
#include "support/style_block_reader.h"

namespace cssfilter::testing {

// How the export reads a field of the fixed part beyond where it lies and
// which flag bit guards it (its row of the library's field table says that).
struct FieldReading {
  host::RecordFieldId id;
  bool compared = true;  // false: one direction does not carry it
  std::uint32_t none = 0;            // a paragraph style's value when the flag bit is clear
  std::uint32_t alias = 0, means = 0;  // the value `alias` means the same as `means`
  bool noneUnstated = false;          // a stated "none" value is written as no declaration
  // One of the lines of "text-decoration", which states both at once: what
  // CSS carries of them is decorationValue().
  bool decorationLine = false;
  // The export's based-on reduction: whether it resets the field of a
  // paragraph style as well as of a character style, and to what.  Fields on
  // the same bytes, and the decoration lines, are reset only together.
  bool reducedInParagraphs = false;
  std::uint32_t resetTo = 0;
};

// One field of the fixed part of a HostStyleRecord, as the round trip
// compares it.
struct StyleField : FieldReading {
  std::string name;  // the row's key ("fontSize"; "border.width" for a part of the border)
  bool character;    // a field of the character flags, which character styles write too
};

// The fields of a style record that the export writes and the import reads
// back: host::kStyleFields, each followed by the parts of its group, in that
// order, without those that one direction does not carry.
const std::vector<StyleField>& styleFields();

// What a field holds, as the export reads it: its value in text form, or
// "absent" for an attribute a character style does not state.
std::string fieldValue(const StyleRecordView& record, const StyleField& field, std::uint16_t kind);

// The text decoration a style states, as one "text-decoration" value
// carries it: "absent" when a character style states neither line,
// otherwise the lines that are on, or "none".  A value says which lines
// there are, not which of them the style leaves as they are, so a style
// that states one line and not the other comes back stating both.
std::string decorationValue(const StyleRecordView& record, std::uint16_t kind);

// The import's records as the host stores them: the host's normal style
// first (which the export skips), then each record with the fields the
// import wrote and its name followed by a zero code unit.  A record whose
// list-type flag is clear gets type 1 (no list), the host's value where the
// import leaves 0.
ByteVector hostDocumentFrom(const StyleBlockView& imported);

// One trip: QM_Export of `document` in memory mode, then QM_Import of the
// text.  `status` is the first non-zero status of the two (0 when both
// succeeded).
struct Trip {
  int status = 0;
  std::string text;
  StyleBlockView records;
};
Trip exportAndImport(const ByteVector& document);

// Appends `text` to the file `name` in the directory that
// CSSFILTER_EXPORT_TEXT_DIR names, when it is set, so that a standard CSS
// parser can check what the export wrote (tools/check-exported-css.sh).
void keepExportedText(const std::string& name, const std::string& text);

// The record named `name` (UTF-16) of `block`, or null.
const StyleRecordView* findRecord(const StyleBlockView& block, const std::u16string& name);

// The name the import gives a host style's record after one trip: the
// export writes spaces as "_".
std::u16string nameAfterTrip(const std::u16string& name);

// For each record of `styles` (host records in table order, as the export
// walks them), which of styleFields() the export's based-on reduction leaves
// out because they equal the base's: the base's rule carries them.
std::vector<std::vector<bool>> fieldsLeftOut(const std::vector<ByteVector>& styles);

}  // namespace cssfilter::testing

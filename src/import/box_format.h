// Borders, padding, table cells and positioned boxes on import.
#pragma once

#include <array>
#include <cstdint>

namespace cssfilter {

class RecordWriter;

// Sides are always in the order left, top, right, bottom.
struct BorderSummary {
  bool any = false;  // some side has a width of 0 or more
  std::array<std::int32_t, 4> widths = {-1, -1, -1, -1};  // twips; -1 = not given
  std::uint32_t commonWidth = 0;  // the smallest width of the visible sides
  std::uint32_t mask = 0;         // paragraph border side bits and line bit
};

// The per-side border styles and widths of the current selector's
// declarations, in source order.
BorderSummary collectBorders(const RecordWriter& writer);

// The per-side padding in twips (-1 = not given or not absolute).
std::array<std::int32_t, 4> collectPadding(const RecordWriter& writer);

// Table-like records: the CellExtension behind the display sub-record, then
// margins, the box sub-records and float.
void convertCell(RecordWriter& writer);

// Width, height, position and offsets sub-records.
void convertBox(RecordWriter& writer);

// The float sub-record; runs at most once per record.
void convertFloat(RecordWriter& writer);

}  // namespace cssfilter

// List numbering on import, from "list-style-type" and "list-style-position".
#pragma once

namespace cssfilter {

class RecordWriter;

// Runs after the paragraph conversion, so its indents replace those of
// "margin-left" and "text-indent".
void convertListFormat(RecordWriter& writer);

}  // namespace cssfilter

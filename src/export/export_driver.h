// The body of the export: host style records -> rules -> CSS text.
#pragma once

namespace cssfilter {

class ExportContext;

// Walks the StyleSection of the locked host block, turns every exported
// style into a rule of context.stylesheet and writes them all as CSS text
// through context.appendText.  Throws FilterError codes.
void exportStyles(ExportContext& context);

}  // namespace cssfilter

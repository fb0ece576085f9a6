// The layout that cssfilter/style_block.h publishes, and whose walk it
// defines inline, is the library's own (host/layout.h): a change of either
// that the other does not follow stops the build.
#include "cssfilter/style_block.h"
#include "host/layout.h"

namespace cssfilter::host {

static_assert(CSSFILTER_BLOCK_SIZE_OFFSET == styleblock::TotalSize);
static_assert(CSSFILTER_BLOCK_HEADER_SIZE_OFFSET == styleblock::HeaderSize);
static_assert(CSSFILTER_BLOCK_CONSTANT_OFFSET == styleblock::Constant);
static_assert(CSSFILTER_BLOCK_RECORD_COUNT_OFFSET == styleblock::RecordCount);
static_assert(CSSFILTER_BLOCK_HEADER_SIZE == styleblock::kHeaderSize);
static_assert(CSSFILTER_BLOCK_CONSTANT == styleblock::kConstant);
static_assert(CSSFILTER_RECORD_LENGTH_OFFSET == record::Length);
static_assert(CSSFILTER_RECORD_KIND_OFFSET == record::Kind);
static_assert(CSSFILTER_RECORD_BASED_ON_OFFSET == record::BasedOn);
static_assert(CSSFILTER_RECORD_NAME_LENGTH_OFFSET == record::NameLength);
static_assert(CSSFILTER_RECORD_CHARACTER_FLAGS_OFFSET == record::CharFlags);
static_assert(CSSFILTER_RECORD_PARAGRAPH_FLAGS_OFFSET == record::ParaFlagsB);
static_assert(CSSFILTER_RECORD_FIXED_SIZE == record::kFixedSize);
static_assert(CSSFILTER_PARAGRAPH_STYLE == record::kParagraphStyle);
static_assert(CSSFILTER_CHARACTER_STYLE == record::kCharacterStyle);

}  // namespace cssfilter::host

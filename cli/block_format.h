// The blocks the tool exchanges with the filter.  Their layout is the
// library's own description (host/layout.h: constants only, so the
// tool still uses the library through its public C interface alone); what is
// here is what the tool chooses where the format leaves a choice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/layout.h"
#include "host/record_fields.h"

namespace cssfilter_cli {

namespace host = ::cssfilter::host;

// What the tool writes into the HostDocumentBlocks it builds.
namespace written {
// The block version when the style list gives none.
inline constexpr std::uint16_t kDefaultVersion = 1000;
// The StyleSection head ends with the record count: length A = 34 and
// B = C = 0, so the records start right after it, at offset 42.
inline constexpr std::size_t kSectionHeadSize = host::section::RecordCount + 2;
static_assert(kSectionHeadSize == 42);
}  // namespace written

// The fields of a style that the dump shows and a style list may give, by
// their JSON keys (the rows' keys), in the order of both.
using host::kStyleFields;

}  // namespace cssfilter_cli

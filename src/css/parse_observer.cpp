#include "css/parse_observer.h"

#include <algorithm>

namespace cssfilter {

std::size_t TokenSourceMap::textOffset(std::size_t tokenOffset) const {
  if (pieces_.empty()) return 0;
  // The last piece that starts at or before the offset.
  auto piece = std::upper_bound(
      pieces_.begin(), pieces_.end(), tokenOffset,
      [](std::size_t offset, const std::pair<std::size_t, std::size_t>& p) { return offset < p.first; });
  if (piece != pieces_.begin()) --piece;
  return piece->second + (tokenOffset - std::min(tokenOffset, piece->first));
}

}  // namespace cssfilter

// Names for the cases of parameterised tests.  A case without a name is
// listed by GoogleTest (and so by CTest) under its index or the bytes of its
// value, which hold addresses that change from run to run; these names stay.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_names {

// `words` as a test name: letters and digits kept, each run of anything
// else one "_" (none at the ends).  A name longer than 60 characters is cut
// there and ended by a digest of all the words, so that it stays unique.
inline std::string nameOf(std::string_view words) {
  std::string name;
  bool gap = false;
  for (const char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  if (name.empty()) return "_";
  constexpr std::size_t kLongest = 60;
  if (name.size() <= kLongest) return name;
  std::uint32_t digest = 2166136261u;  // FNV-1a
  for (const char c : words) digest = (digest ^ static_cast<unsigned char>(c)) * 16777619u;
  static const char kHex[] = "0123456789abcdef";
  name.resize(kLongest);
  name += "_";
  for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(digest >> shift) & 0xF];
  return name;
}

// The generator INSTANTIATE_TEST_SUITE_P takes, for a case whose words are
// its member `what`.
struct ByWhat {
  template <class Info>
  std::string operator()(const Info& info) const {
    return nameOf(info.param.what);
  }
};

}  // namespace testing_names

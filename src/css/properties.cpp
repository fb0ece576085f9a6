// Name-to-id lookups over the generated perfect hashes (property_hash.cpp and
// keyword_hash.cpp, built from properties.list and keywords.list), and the
// numbering keywords in the host's order.
#include "css/properties.h"

namespace cssfilter {

namespace {

// Longest property name ("background-attachment", "text-decoration-color")
// and longest keyword ("decimal-leading-zero"); longer texts are never
// looked up.
constexpr std::size_t kMaxPropertyLength = 21;
constexpr std::size_t kMaxKeywordLength = 20;

// The length of a NUL-terminated text, counted no further than limit + 1:
// anything longer than `limit` is rejected anyway.
std::size_t boundedLength(const char* text, std::size_t limit) {
  std::size_t n = 0;
  while (n <= limit && text[n] != '\0') ++n;
  return n;
}

PropertyId lowerAndFind(const char* text, std::size_t length) {
  if (length > kMaxPropertyLength) return 0;
  char lowered[kMaxPropertyLength + 1];
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lowered[length] = '\0';
  const PropertyEntry* entry = findProperty(lowered, length);
  return entry != nullptr ? entry->id : 0;
}

}  // namespace

PropertyId propertyIdFromName(const char* text) {
  if (text == nullptr) return 0;
  return lowerAndFind(text, boundedLength(text, kMaxPropertyLength));
}

PropertyId propertyIdFromName(std::string_view text) {
  if (text.data() == nullptr) return 0;
  return lowerAndFind(text.data(), text.size());
}

ValueId valueIdFromName(const char* text) {
  if (text == nullptr) return 0;
  const KeywordEntry* entry = findKeyword(text, boundedLength(text, kMaxKeywordLength));
  return entry != nullptr ? entry->id : 0;
}

ValueId valueIdFromName(std::string_view text) {
  if (text.data() == nullptr) return 0;
  const KeywordEntry* entry = findKeyword(text.data(), text.size());
  return entry != nullptr ? entry->id : 0;
}

ValueId valueIdIgnoringCase(std::string_view text) {
  if (text.data() == nullptr || text.size() > kMaxKeywordLength) return 0;
  char lowered[kMaxKeywordLength];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const KeywordEntry* entry = findKeyword(lowered, text.size());
  return entry != nullptr ? entry->id : 0;
}

const std::array<const char*, 5> listNumberingNames = {
    "decimal", "lower-alpha", "upper-alpha", "upper-roman", "lower-roman"};

}  // namespace cssfilter

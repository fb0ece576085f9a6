// The property and keyword lookups against the plain rows of the two lists.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "css/properties.h"

namespace cssfilter {
namespace {

struct PropertyRow {
  int id;
  const char* name;
  const char* initialValue;
  bool inherited;
};
struct KeywordRow {
  int id;
  const char* name;
};

// Straight from properties.list and keywords.list, without any hashing.
#define CSSFILTER_PROPERTY(id, name, initial, inherited) PropertyRow{id, name, initial, inherited},
#define CSSFILTER_KEYWORD(id, name)
const std::vector<PropertyRow> kPropertyRows = {
#include "css/vocabulary_rows.inc"
};
#undef CSSFILTER_PROPERTY
#undef CSSFILTER_KEYWORD
#define CSSFILTER_PROPERTY(id, name, initial, inherited)
#define CSSFILTER_KEYWORD(id, name) KeywordRow{id, name},
const std::vector<KeywordRow> kKeywordRows = {
#include "css/vocabulary_rows.inc"
};
#undef CSSFILTER_PROPERTY
#undef CSSFILTER_KEYWORD

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(VocabularyTest, EveryPropertyRoundTripsThroughTheHash) {
  ASSERT_EQ(kPropertyRows.size(), 102u);
  ASSERT_EQ(kPropertyCount, 102);
  for (const PropertyRow& row : kPropertyRows) {
    SCOPED_TRACE(row.name);
    const PropertyEntry* entry = findProperty(row.name, std::strlen(row.name));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, row.id);
    EXPECT_STREQ(entry->name, row.name);
    EXPECT_STREQ(entry->initialValue, row.initialValue);
    EXPECT_EQ(entry->inherited, row.inherited);
    EXPECT_STREQ(propertyNameFromId(row.id), row.name);
    EXPECT_EQ(propertyIdFromName(row.name), row.id);
    EXPECT_EQ(propertyIdFromName(upper(row.name)), row.id);
    EXPECT_EQ(findProperty(upper(row.name).c_str(), std::strlen(row.name)), nullptr);
  }
}

TEST(VocabularyTest, EveryKeywordRoundTripsThroughTheHash) {
  ASSERT_EQ(kKeywordRows.size(), 173u);
  ASSERT_EQ(kKeywordCount, 173);
  for (const KeywordRow& row : kKeywordRows) {
    SCOPED_TRACE(row.name);
    const KeywordEntry* entry = findKeyword(row.name, std::strlen(row.name));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, row.id);
    EXPECT_STREQ(keywordNameFromId(row.id), row.name);
    EXPECT_EQ(valueIdFromName(row.name), row.id);
    EXPECT_EQ(valueIdFromName(std::string_view(row.name)), row.id);
    if (upper(row.name) != row.name) {
      EXPECT_EQ(valueIdFromName(upper(row.name).c_str()), 0);
    }
    // The import's lookup takes every keyword in any letter case.
    EXPECT_EQ(valueIdIgnoringCase(upper(row.name)), row.id);
    EXPECT_EQ(valueIdIgnoringCase(row.name), row.id);
  }
}

// The committed constants name the same ids as the lists.
TEST(VocabularyTest, ConstantsMatchTheTables) {
  EXPECT_STREQ(propertyNameFromId(prop::Color), "color");
  EXPECT_STREQ(propertyNameFromId(prop::TextDecorationColor), "text-decoration-color");
  EXPECT_STREQ(propertyNameFromId(prop::Outline), "outline");
  EXPECT_STREQ(propertyNameFromId(prop::ZIndex), "z-index");
  EXPECT_STREQ(keywordNameFromId(kw::N100), "100");
  EXPECT_STREQ(keywordNameFromId(kw::XCenter), "-x-center");
  EXPECT_STREQ(keywordNameFromId(kw::XAroundFloats), "-x-around-floats");
}

TEST(VocabularyTest, PropertyNamesIgnoreCaseKeywordsDoNot) {
  for (const char* name : {"color", "COLOR", "Color", "cOlOr"}) {
    EXPECT_EQ(propertyIdFromName(name), 24) << name;
    EXPECT_EQ(propertyIdFromName(std::string_view(name)), 24) << name;
  }
  EXPECT_EQ(findProperty("Color", 5), nullptr);
  EXPECT_EQ(valueIdFromName("bold"), 25);
  EXPECT_EQ(valueIdFromName("Bold"), 0);
  EXPECT_EQ(findKeyword("BOLD", 4), nullptr);
}

TEST(VocabularyTest, UnknownNamesGiveZero) {
  for (const char* name : {"", "a", "ab", "colour", "colr", "backgroud-color", "dispaly",
                           "border-radius", "text-decoration-colors", "background-attachmentx",
                           "margin-top-and-more-than-enough"}) {
    EXPECT_EQ(propertyIdFromName(name), 0) << name;
    EXPECT_EQ(findProperty(name, std::strlen(name)), nullptr) << name;
  }
  // "ltr" and "rtl" share their letters; so does "lrt", which is no keyword.
  EXPECT_EQ(valueIdFromName("ltr"), 110);
  EXPECT_EQ(valueIdFromName("rtl"), 111);
  for (const char* word : {"", "a", "no", "lrt", "trl", "bolder-still", "decimal-leading-zeros",
                           "center ", "10", "1000"}) {
    EXPECT_EQ(valueIdFromName(word), 0) << word;
    EXPECT_EQ(valueIdIgnoringCase(upper(word)), 0) << word;
  }
  // Only ASCII letters fold, and a view's length is all that counts.
  EXPECT_EQ(valueIdIgnoringCase("DECIMAL-LEADING-ZEROS"), 0);
  EXPECT_EQ(valueIdIgnoringCase("b\xd3ld"), 0);
  EXPECT_EQ(valueIdIgnoringCase(std::string_view("BOLDLY", 4)), 25);
  EXPECT_EQ(valueIdIgnoringCase(std::string_view()), 0);
  EXPECT_EQ(propertyIdFromName(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(valueIdFromName(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(findProperty(nullptr, 5), nullptr);
  EXPECT_EQ(findKeyword(nullptr, 4), nullptr);
}

TEST(VocabularyTest, LengthIsTheViewNotTheTerminator) {
  // Views into longer text: only `size()` bytes are the name.
  EXPECT_EQ(propertyIdFromName(std::string_view("COLORFUL", 5)), 24);
  EXPECT_EQ(valueIdFromName(std::string_view("boldly", 4)), 25);
  EXPECT_EQ(findProperty("display: block", 7)->id, 30);
  EXPECT_EQ(findKeyword("inline-block", 6)->id, 78);
  // An embedded NUL is part of the text.
  EXPECT_EQ(propertyIdFromName(std::string_view("color\0", 6)), 0);
  EXPECT_EQ(valueIdFromName(std::string_view("bold\0", 5)), 0);
}

TEST(VocabularyTest, IdsOutsideTheTablesHaveNoName) {
  for (int id : {0, -1, 103, 32767}) EXPECT_EQ(propertyNameFromId(id), nullptr) << id;
  for (int id : {0, -1, 174}) EXPECT_EQ(keywordNameFromId(id), nullptr) << id;
  EXPECT_STREQ(propertyNameFromId(89), "background");
  EXPECT_EQ(valueIdFromName("100"), 29);
  EXPECT_EQ(valueIdFromName("900"), 37);
}

TEST(VocabularyTest, PositionalNameArrays) {
  const std::array<std::string_view, 5> families = {"serif", "sans-serif", "cursive", "fantasy",
                                                    "monospace"};
  const std::array<std::string_view, 5> numbering = {"decimal", "lower-alpha", "upper-alpha",
                                                     "upper-roman", "lower-roman"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(genericFamilyNames[i], families[i]);
    EXPECT_EQ(listNumberingNames[i], numbering[i]);
  }
}

}  // namespace
}  // namespace cssfilter

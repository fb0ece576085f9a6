// The property and keyword lookups against the plain rows of the two lists,
// and the value check against the words the report gives it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "css/properties.h"
#include "css/value_check.h"
#include "values/color.h"
#include "values/font_family.h"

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

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
  ASSERT_EQ(kKeywordRows.size(), 181u);
  ASSERT_EQ(kKeywordCount, 181);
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
  for (int id : {0, -1, 182}) EXPECT_EQ(keywordNameFromId(id), nullptr) << id;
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

// What a property's words say the check takes, read from the words alone.
struct Said {
  bool anyText = false;
  bool length = false;
  bool colour = false;
  bool wholeNumber = false;
  std::set<ValueId> keywords;

  bool takes(const std::string& sample) const {
    if (anyText) return true;  // no sample is empty
    const std::string lowered = lower(sample);
    std::string colourWord = sample;
    return keywords.count(valueIdFromName(lowered)) != 0 || (length && isLengthValue(lowered)) ||
           (wholeNumber && isAllDigits(lowered)) || (colour && isColorValue(colourWord));
  }
};

ValueId keywordNamed(std::string_view name) {
  const ValueId k = valueIdFromName(name);
  EXPECT_NE(k, 0) << "the words name \"" << name << "\", which is no keyword";
  return k;
}

// Keywords as the words list them: "a, b ... c, ... d", where "..." stands for
// the keywords between its neighbours in the keyword table's order.
void readKeywords(std::string_view list, Said& said) {
  ValueId previous = 0;
  while (!list.empty()) {
    const std::size_t comma = list.find(", ");
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
    ValueId first = previous;
    if (const std::size_t dots = item.find("..."); dots != std::string_view::npos) {
      if (dots > 0) first = keywordNamed(item.substr(0, dots - 1));
      item.remove_prefix(dots + 4);
    } else {
      first = 0;
    }
    const ValueId last = keywordNamed(item);
    if (first != 0) {
      EXPECT_LT(first, last) << "a run that goes backwards, before " << item;
      for (ValueId k = first; k < last; ++k) said.keywords.insert(k);
    }
    said.keywords.insert(last);
    previous = last;
  }
}

void readAlternative(std::string_view item, Said& said) {
  if (item == "a length with a unit") {
    said.length = true;
  } else if (item == "a colour") {
    said.colour = true;
  } else if (item == "a whole number") {
    said.wholeNumber = true;
  } else if (item == "any text") {
    said.anyText = true;
  } else if (const std::size_t open = item.find(" ("); open != std::string_view::npos) {
    ASSERT_EQ(item.back(), ')') << item;  // a named set: "a list type (disc, ...)"
    readKeywords(item.substr(open + 2, item.size() - open - 3), said);
  } else {
    readKeywords(item, said);  // one keyword, or a run "100 ... 900"
  }
}

// "no value (...)", "one of: a, b, c", or alternatives: "x", "x or y",
// "x, y or z", where a named set's parentheses may hold commas.
Said readWords(std::string_view words) {
  Said said;
  if (words == "no value (the filter keeps none for this property)") return said;
  if (words.substr(0, 8) == "one of: ") {
    readKeywords(words.substr(8), said);
    EXPECT_GE(said.keywords.size(), 2u) << words;
    return said;
  }
  std::vector<std::string_view> items;
  int depth = 0;
  std::size_t start = 0;
  bool sawOr = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    depth += words[i] == '(' ? 1 : words[i] == ')' ? -1 : 0;
    if (depth != 0) continue;
    const std::size_t gap = words.compare(i, 2, ", ") == 0 ? 2 : words.compare(i, 4, " or ") == 0 ? 4 : 0;
    if (gap == 0) continue;
    EXPECT_FALSE(sawOr) << "only the last two alternatives are joined by \"or\": " << words;
    sawOr = gap == 4;
    items.push_back(words.substr(start, i - start));
    start = i + gap;
    i = start - 1;
  }
  items.push_back(words.substr(start));
  EXPECT_TRUE(items.size() == 1 || sawOr) << "a list of alternatives ends in \"or\": " << words;
  for (const std::string_view item : items) readAlternative(item, said);
  return said;
}

// For every property (and ids outside the table), the check keeps exactly the
// samples its words say it takes: every keyword, as written and in capitals,
// and a table of values of each form.
TEST(VocabularyTest, TheCheckTakesWhatItsWordsSay) {
  std::vector<std::string> samples = {
      // Lengths (and "%"), with and without capitals.
      "1px", "-2.5em", "50%", "0px", "12PT", ".5in", "1.2.3cm", "3mm", "2pc",
      // Colours: names, system colours, hex, the rgb form.
      "red", "Navy", "#abc", "#A0B0C0", "rgb(1,2,3)", "RGBA(0,0,0,0)", "window", "menu",
      // Whole numbers.
      "0", "12", "0042",
      // Other text.
      "Arial", "'a' 'b'", "-1", "1.5", "12e", "1 px", "#abcd", "url(x)", "auto auto", "var(--x)"};
  for (int k = 1; k <= kKeywordCount; ++k) {
    samples.push_back(keywordNameFromId(k));
    samples.push_back(upper(keywordNameFromId(k)));
  }
  std::vector<int> ids = {0, -1, kPropertyCount + 1, 32767, -32768};
  for (int id = 1; id <= kPropertyCount; ++id) ids.push_back(id);
  for (const int id : ids) {
    const auto pid = static_cast<PropertyId>(id);
    const char* words = valueSyntax(pid).words;
    SCOPED_TRACE(std::string(propertyNameFromId(id) ? propertyNameFromId(id) : "(no property)") + ": " + words);
    const Said said = readWords(words);
    for (const std::string& sample : samples) {
      std::string text = sample;
      EXPECT_EQ(isValidValue(pid, text), said.takes(sample)) << "value \"" << sample << "\"";
    }
  }
}

// The words of each shape the report prints.
TEST(VocabularyTest, TheWordsOfEachShape) {
  const std::pair<PropertyId, const char*> cases[] = {
      {prop::BackgroundAttachment, "one of: fixed, scroll"},
      {prop::MarginTop, "a length with a unit"},
      {prop::Top, "auto or a length with a unit"},
      {prop::BorderTopWidth, "thin, medium, thick or a length with a unit"},
      {prop::OutlineColor, "a colour or invert"},
      {prop::FontSize, "a length with a unit or a whole number"},
      {prop::FontWeight, "normal, bold, bolder, lighter, light or 100 ... 900"},
      {prop::Display,
       "none or a display keyword (inline, block, list-item, run-in, table, inline-table, "
       "table-row-group ... table-caption, inline-block ... flow-root)"},
      {prop::ListStyleType,
       "none or a list type (disc, circle, square, decimal, ... upper-latin, armenian, georgian)"},
      {prop::Quotes, "any text"},
      {prop::Margin, "no value (the filter keeps none for this property)"},
      {0, "no value (the filter keeps none for this property)"},
  };
  for (const auto& [id, words] : cases) EXPECT_STREQ(valueSyntax(id).words, words) << id;
}

}  // namespace
}  // namespace cssfilter

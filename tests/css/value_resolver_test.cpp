// The resolving step on its own: what a declaration needs of the sheet, the
// substitution of var(), and each longhand's value as the check then sees it.
#include "css/value_resolver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace cssfilter {
namespace {

// Each row states both needs, so a form found by mistake fails just as one that is missed. The
// rows "navar(x)", "1emx" and "Remington" hold the letters of a form without being one: var must
// not be the tail of a longer name, and a unit must follow a number and end there.
TEST(ValueResolver, KnowsWhatADeclarationNeeds) {
  struct Case {
    PropertyId id;
    const char* value;
    bool variables, fontSizes;
  };
  const Case cases[] = {
      {prop::Color, "var(--x)", true, false},
      {prop::Color, "VAR( --x )", true, false},
      {prop::Color, "navar(x)", false, false},
      {prop::MarginTop, "1rem", false, true},
      {prop::MarginTop, "1.5REM", false, true},
      {prop::MarginTop, ".5em", false, true},
      {prop::MarginTop, "1emx", false, false},
      {prop::MarginTop, "1pt", false, false},
      {prop::Margin, "0 2em", false, true},
      // Where em is the mapping's own it needs nothing, except inside math.
      {prop::FontSize, "1.5em", false, false},
      {prop::LineHeight, "2em", false, false},
      {prop::Font, "1em/1.2em serif", false, false},
      {prop::FontSize, "calc(1em + 1pt)", false, true},
      {prop::FontSize, "2rem", false, true},
      {prop::FontFamily, "Remington", false, false},
      {prop::MarginTop, "calc(1px + 2px)", false, false},
  };
  for (const Case& c : cases) {
    const ValueNeeds needs = valueNeeds(c.id, c.value);
    EXPECT_EQ(needs.variables, c.variables) << c.value;
    EXPECT_EQ(needs.fontSizes, c.fontSizes) << c.value;
  }
}

// Long values are read sixteen bytes at a time: a form is found at every
// place of such a value, the first and last bytes and the ends of the
// sixteen-byte pieces included, and a value full of bytes next to the ones
// looked for needs nothing.
TEST(ValueResolver, FindsAFormAnywhereInALongValue) {
  // Forty bytes and the eight of "var(--a)" make exactly three pieces of sixteen, while the six of
  // " 2REM " leave a last piece of fourteen, so values with and without a remainder are both read.
  // The loop includes filler.size(), which puts the form at the very end.
  const std::string filler(40, ',');
  for (std::size_t at = 0; at <= filler.size(); ++at) {
    for (const bool variable : {true, false}) {
      std::string value = filler;
      value.insert(at, variable ? "var(--a)" : " 2REM ");
      const ValueNeeds needs = valueNeeds(prop::MarginTop, value);
      EXPECT_EQ(needs.variables, variable) << value;
      EXPECT_EQ(needs.fontSizes, !variable) << value;
    }
  }
  // The filler is "n", the byte after "m", and the form behind it must still be found.
  const std::string near(50, static_cast<char>('m' + 1));
  EXPECT_TRUE(valueNeeds(prop::MarginTop, near + "1rem").fontSizes);
  // These are near misses: ")" follows "(" in ASCII, "L" comes before "M", and 0xCD is "M" with
  // the top bit set. The closing "1 em" has a space between number and unit, so it is no length
  // either.
  const std::string others = std::string(20, ')') + std::string(20, 'L') + std::string(20, '\xCD') + "1 em";
  EXPECT_FALSE(valueNeeds(prop::MarginTop, others).any());
}

// Answers from a fixed map. A found value is handed out as a pointer into values_, which does not
// change after construction, so the pointer holds as long as the source does.
class MapSource final : public VariableSource {
 public:
  explicit MapSource(std::map<std::string, std::string, std::less<>> values)
      : values_(std::move(values)) {}
  VariableValue variable(std::string_view name) override {
    const auto found = values_.find(name);
    if (found == values_.end()) return {};
    return {&found->second, 7};
  }
  std::size_t budget() const override { return 1 << 20; }
  void spend(std::size_t) override {}

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

TEST(ValueResolver, SubstitutesVariables) {
  MapSource source({{"--a", "1pt"}, {"--b", "solid red"}, {"--empty", ""}});
  struct Case {
    const char* value;
    const char* result;  // null: fails
    Unresolved why;
    const char* name;
  };
  // An empty variable may stand beside other text, and the space left over is trimmed, but a value
  // that comes out empty as a whole fails. The name is given where one was read, "-a" included,
  // and is empty in the other failures.
  const Case cases[] = {
      {"var(--a)", "1pt", {}, ""},
      {"var(--a) var(--b)", "1pt solid red", {}, ""},
      {" var( --a ) x", "1pt x", {}, ""},
      {"var(--nope, 2pt)", "2pt", {}, ""},
      {"var(--nope, var(--b))", "solid red", {}, ""},
      {"var(--nope, rgb(1, 2, 3))", "rgb(1, 2, 3)", {}, ""},
      {"calc(var(--a) * 2)", "calc(1pt * 2)", {}, ""},
      {"1pt var(--empty)", "1pt", {}, ""},
      {"var(--nope)", nullptr, Unresolved::UndefinedVariable, "--nope"},
      {"var(--empty)", nullptr, Unresolved::EmptyValue, ""},
      {"var(--nope,)", nullptr, Unresolved::EmptyValue, ""},
      {"var(-a)", nullptr, Unresolved::MalformedVariable, "-a"},
      {"var(--a", nullptr, Unresolved::MalformedVariable, ""},
      {"var()", nullptr, Unresolved::MalformedVariable, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    const Substitution result = substituteVariables(c.value, source, out, 1000);
    EXPECT_EQ(result.ok, c.result != nullptr) << c.value;
    if (c.result != nullptr) {
      EXPECT_EQ(out, c.result) << c.value;
    } else {
      EXPECT_EQ(result.why, c.why) << c.value;
      EXPECT_EQ(result.name, c.name) << c.value;
    }
  }
  // The ")" that closes a reference is found at every place of a long
  // fallback, past nested parentheses and the bytes next to "(" and ")".
  const std::string filler = std::string("'*\xA8\xA9") + std::string(36, 'x');
  // The filler opens with the neighbours of the parentheses: "'" comes just before "(", "*" just
  // after ")", and 0xA8 and 0xA9 are the two with the top bit set.
  for (std::size_t at = 0; at <= filler.size(); ++at) {
    const std::string fallback = filler.substr(0, at) + "f(a)" + filler.substr(at);
    std::string text;
    ASSERT_TRUE(substituteVariables("var(--nope, " + fallback + ") end", source, text, 1000).ok) << at;
    EXPECT_EQ(text, fallback + " end") << at;
    // Without the last ")" the one that closes "f(a)" must not be taken for the end of the
    // reference.
    EXPECT_EQ(substituteVariables("var(--nope, " + fallback, source, text, 1000).why,
              Unresolved::MalformedVariable)
        << at;
  }
  // The limit bounds the text, whatever the variables hold.
  std::string out;
  // Two times "solid red" and a space make 19 bytes, over the limit of 12, though one alone would
  // fit with its 9.
  EXPECT_EQ(substituteVariables("var(--b) var(--b)", source, out, 12).why, Unresolved::TooLong);
}

TEST(ValueResolver, ResolvesEachLonghandByWhatItTakes) {
  struct Case {
    PropertyId id;
    const char* value;
    const char* result;  // null: unchanged
    bool refused;
  };
  // A bare zero gains a unit only where a length is taken, so font-weight and z-index keep theirs.
  // With null as the third argument 1rem still gives 12pt, and calc(1em + 1pt) gives 13pt. Full
  // transparency is refused for color but becomes the word "transparent" for background-color,
  // where that word itself is left as it is.
  const Case cases[] = {
      {prop::MarginTop, "1rem", "12pt", false},
      {prop::MarginTop, "0", "0pt", false},
      {prop::MarginTop, "-0.0", "0pt", false},
      {prop::MarginTop, "2", nullptr, false},
      {prop::MarginTop, "1pt", nullptr, false},
      {prop::MarginTop, "10%", nullptr, false},
      {prop::BorderSpacing, "0 1rem", "0pt 12pt", false},
      {prop::LineHeight, "1.5", "150%", false},
      {prop::LineHeight, "2em", nullptr, false},
      {prop::LineHeight, "calc(1em + 1pt)", "13pt", false},
      {prop::TextIndent, "-1.5em", nullptr, false},
      {prop::Width, "calc(100% - 1rem)", nullptr, true},
      {prop::Width, "min(1)", nullptr, true},
      {prop::Color, "rgba(0, 0, 0, 0)", nullptr, true},
      {prop::Color, "transparent", nullptr, true},
      {prop::Color, "currentColor", nullptr, true},
      {prop::Color, "rgba(0, 0, 0, .5)", nullptr, false},
      {prop::BackgroundColor, "hsl(0 0% 0% / 0)", "transparent", false},
      {prop::BackgroundColor, "Transparent", nullptr, false},
      {prop::FontWeight, "0", nullptr, false},
      {prop::ZIndex, "0", nullptr, false},
  };
  for (const Case& c : cases) {
    std::string out;
    const LonghandResolution result = resolveLonghand(c.id, c.value, nullptr, out);
    // This holds for refused and accepted rows alike. The text in `out` is compared only for rows
    // that expect a result; the remaining accepted rows must report Unchanged.
    EXPECT_EQ(result.outcome == LonghandResolution::Refused, c.refused) << c.value;
    if (c.result != nullptr) {
      EXPECT_EQ(result.outcome, LonghandResolution::Resolved) << c.value;
      EXPECT_EQ(out, c.result) << c.value;
    } else if (!c.refused) {
      EXPECT_EQ(result.outcome, LonghandResolution::Unchanged) << c.value;
    }
  }
}

}  // namespace
}  // namespace cssfilter

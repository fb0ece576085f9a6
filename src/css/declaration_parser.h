// Block bodies -> declarations.  Cut as CSS cuts them, then filtered: of
// names and values it keeps the bytes that can occur in the names and
// values the filter understands (and strings whole) and drops everything
// else.
#pragma once

#include <string>
#include <string_view>

#include "css/vocabulary_ids.h"

namespace cssfilter {

class FontSizes;
class ParseObserver;
class VariableSource;

// Where the declaration parser, through the property dispatch and the
// shorthand handlers, puts the longhands it keeps: a property and its checked
// value, trimmed, as written (or as resolved) but for one pair of outer
// quotes taken off.
class LonghandSink {
 public:
  virtual void add(PropertyId id, std::string_view value) = 0;
  // A custom property ("--name: value"), which sets no field but var()
  // reads; and a declaration kept whole as written because it needs what
  // only the whole sheet knows (var(), rem, em: valueNeeds).  A sink that
  // resolves nothing later drops both.
  virtual void addCustom(std::string_view name, std::string_view value) {}
  virtual void addDeferred(PropertyId id, std::string_view value) {}

  // Told what becomes of each declaration and longhand, when set.
  ParseObserver* diagnostics = nullptr;
  // Set while a declaration is resolved for one record: where var() finds
  // custom properties and what rem and em count against.  While the sheet
  // is read both are null, and what needs them goes to addDeferred.
  VariableSource* variables = nullptr;
  FontSizes* sizes = nullptr;

  // Storage for addDeclaration's copies of a value, kept from longhand to
  // longhand, and for declareProperty's value with its var() substituted,
  // kept from declaration to declaration.  Nothing that declareProperty
  // calls declares into the same sink (a font size resolved on the way is
  // declared into a sink of its own), so one of each is enough.
  std::string resolvedText;
  std::string probeText;
  std::string substitutedText;

 protected:
  ~LonghandSink() = default;
};

// Cuts a block body (without braces and comments; of the control
// characters only a line break that ends an unclosed string or follows a
// backslash is left) into declarations as CSS cuts them (cutDeclaration: at
// a ";" outside strings, brackets and escapes, the name before the first
// such ":") and hands each one whose name and value are both non-empty to
// declareProperty, in order, which hands `sink` whatever longhands it keeps
// (possibly none).  A declaration holding a string that a line break ended
// unclosed is dropped.
//
// Names keep letters, digits, "-" and "*".  Values keep strings whole, as
// written with their quotes; outside strings, letters, digits, bytes
// 0x80-0xFF and # . - ( ) , % /, and inside parentheses also "+" and "*"
// (the arithmetic of calc()); each whitespace byte after the first kept
// byte becomes one space (so a value may end in spaces, which addDeclaration
// removes).  A backslash stays in the value together with the byte after
// it.  A priority marker ("!", optional whitespace, "important" in any case)
// outside strings ends the value; the rest of the declaration is ignored.
// A ":" after the first, and a ";" inside brackets, are dropped.
void parseDeclarations(std::string_view body, LonghandSink& sink);

}  // namespace cssfilter

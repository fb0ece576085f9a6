#include "css/scanner.h"

#include "css/declaration_cut.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cssfilter {
namespace {

// What a byte can mean to the scanner.  Runs of bytes without any of the
// bits a loop stops at are taken in one step.
enum ByteClass : unsigned char {
  kMarkerStart = 1,  // "/", "<", "-": may open a comment or a comment marker
  kDropped = 2,      // control characters, left out of every token
  kPreludeEnd = 4,   // "{", ";"
  kAtSign = 8,       // "@"
  kBlockEnd = 16,    // "}"
  kBlockOpen = 32,   // "{"
  kString = 64,      // '"', "'" and "\\": strings and escapes, for the block skip
};

constexpr std::array<unsigned char, 256> makeByteClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    unsigned char bits = 0;
    if (c == '/' || c == '<' || c == '-') bits |= kMarkerStart;
    if (ascii::isControl(static_cast<unsigned char>(c))) bits |= kDropped;
    if (c == '{' || c == ';') bits |= kPreludeEnd;
    if (c == '@') bits |= kAtSign;
    if (c == '}') bits |= kBlockEnd;
    if (c == '{') bits |= kBlockOpen;
    if (c == '"' || c == '\'' || c == '\\') bits |= kString;
    classes[static_cast<std::size_t>(c)] = bits;
  }
  return classes;
}

constexpr std::array<unsigned char, 256> kByteClasses = makeByteClasses();

}  // namespace

namespace {

// The prelude's words one at a time, with comments left out; a "," is a
// word of its own.  Words are runs of letters, digits, "-" and "@"; any
// other byte that is not a space makes its word "?" (a condition in
// parentheses, say).  Each word is a view of the prelude: nothing is copied.
class PreludeWords {
 public:
  enum Kind { Plain, Other, Comma };
  struct Word {
    std::string_view text;
    Kind kind = Plain;
    // Whether the word is `lower` in any letter case.
    bool is(std::string_view lower) const {
      if (kind != Plain || text.size() != lower.size()) return false;
      for (std::size_t i = 0; i < lower.size(); ++i) {
        if (ascii::toLower(text[i]) != lower[i]) return false;
      }
      return true;
    }
  };

  explicit PreludeWords(std::string_view prelude) : prelude_(prelude) {}

  // The next word, or false at the end.
  bool next(Word& word) {
    while (!pendingComma_ && !ended_) {
      if (pos_ >= prelude_.size()) {
        ended_ = true;
        if (take(word)) return true;
        break;
      }
      const auto c = static_cast<unsigned char>(prelude_[pos_]);
      if (c == '/' && pos_ + 1 < prelude_.size() && prelude_[pos_ + 1] == '*') {
        const std::size_t close = prelude_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) {
          ended_ = true;
          if (take(word)) return true;
          break;
        }
        pos_ = close + 2;
        if (take(word)) return true;
      } else if (ascii::isAlnum(c) || c == '-' || c == '@') {
        if (length_ == 0) begin_ = pos_;
        ++length_;
        ++pos_;
      } else if (ascii::isSpace(c)) {
        ++pos_;
        if (take(word)) return true;
      } else if (c == ',') {
        ++pos_;
        pendingComma_ = true;
        if (take(word)) return true;
      } else {
        other_ = true;
        ++pos_;
      }
    }
    if (pendingComma_) {
      pendingComma_ = false;
      word = Word{",", Comma};
      return true;
    }
    return false;
  }

 private:
  // The word collected so far, if any, and a fresh start.  A word's letters
  // are adjacent: a comment or a blank ends it.
  bool take(Word& word) {
    const bool any = other_ || length_ != 0;
    if (any) word = Word{prelude_.substr(begin_, length_), other_ ? Other : Plain};
    begin_ = 0;
    length_ = 0;
    other_ = false;
    return any;
  }

  std::string_view prelude_;
  std::size_t pos_ = 0;
  std::size_t begin_ = 0;
  std::size_t length_ = 0;
  bool other_ = false;
  bool pendingComma_ = false;
  bool ended_ = false;
};

}  // namespace

bool rulesAreRead(std::string_view prelude) {
  PreludeWords words(prelude);
  PreludeWords::Word word;
  if (!words.next(word)) return false;
  if (word.is("@layer")) return true;
  if (!word.is("@media")) return false;
  // Each query between commas: "print" or "all", after "only" or not.
  PreludeWords::Word first;
  PreludeWords::Word second;
  std::size_t count = 0;
  for (;;) {
    const bool more = words.next(word);
    if (!more || word.kind == PreludeWords::Comma) {
      if (count == 2 && first.is("only")) {
        first = second;
        count = 1;
      }
      if (count == 1 && (first.is("print") || first.is("all"))) return true;
      if (!more) return false;
      count = 0;
      continue;
    }
    if (count == 0) first = word;
    if (count == 1) second = word;
    ++count;
  }
}

bool Scanner::setInput(const char* text) {
  input_ = std::string_view();
  cursor_ = 0;
  openBlocks_ = 0;
  token_.clear();
  state_ = ExpectRule;
  if (text == nullptr) return false;
  input_ = std::string_view(text);
  return !input_.empty();
}

void Scanner::mapPiece(std::size_t from, std::size_t to) {
  if (from != to) sourceMap_->add(token_.view().size(), from);
}

bool Scanner::lookingAt(std::string_view marker) const {
  if (remaining() < marker.size()) return false;
  return std::memcmp(input_.data() + cursor_, marker.data(), marker.size()) == 0;
}

bool Scanner::opensCommentAt(std::size_t at) const {
  if (at >= input_.size()) return false;
  const std::size_t left = input_.size() - at;
  switch (input_[at]) {
    case '/': return left >= 2 && input_[at + 1] == '*';
    case '<': return left >= 5 && input_.compare(at, 4, "<!--") == 0;
    case '-': return left >= 5 && input_[at + 1] == '-' && input_[at + 2] == '>';
    default: return false;
  }
}

#if defined(__SSE2__)
namespace {

// The offset of the first byte of the 16 at `bytes` that may stop a run
// with the stops kStops (`bytes` has one more readable byte), or 16.  Only a
// "/" before "*", a "<" before "!" and a "-" before "-" can open a comment
// or a marker.  A template, so that each loop tests only its own stops.
template <unsigned kStops>
unsigned firstStop(const unsigned char* bytes) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  __m128i hit = _mm_setzero_si128();
  if constexpr ((kStops & kMarkerStart) != 0) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 1));
    hit = _mm_or_si128(_mm_and_si128(is(b, '/'), is(next, '*')),
                       _mm_or_si128(_mm_and_si128(is(b, '<'), is(next, '!')),
                                    _mm_and_si128(is(b, '-'), is(next, '-'))));
  }
  if constexpr ((kStops & kDropped) != 0) {
    // 0x00-0x1F (unsigned at most 0x1F) and 0x7F.
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b), is(b, 0x7F)));
  }
  if constexpr ((kStops & (kPreludeEnd | kBlockOpen)) != 0) hit = _mm_or_si128(hit, is(b, '{'));
  if constexpr ((kStops & kPreludeEnd) != 0) hit = _mm_or_si128(hit, is(b, ';'));
  if constexpr ((kStops & kAtSign) != 0) hit = _mm_or_si128(hit, is(b, '@'));
  if constexpr ((kStops & kBlockEnd) != 0) hit = _mm_or_si128(hit, is(b, '}'));
  if constexpr ((kStops & kString) != 0) {
    hit = _mm_or_si128(hit, _mm_or_si128(is(b, '"'), _mm_or_si128(is(b, '\''), is(b, '\\'))));
  }
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
  return mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
}

// The bytes of the 64 at `bytes` that may stop a block body, as bits
// (`bytes` has two more readable bytes): "}", quotes, backslashes, a "/"
// before "*", a "<" before "!" and the "-" of "-->" (a custom property's
// "--" is no stop), and control characters, or with kSkip (the block of an
// at-rule, skipped) "{" in their place.
template <bool kSkip = false>
std::uint64_t bodyStops(const unsigned char* bytes) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k + 1));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k + 2));
    auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // 0x00-0x1F (unsigned at most 0x1F) and 0x7F.
    const __m128i control =
        kSkip ? is(b, '{') : _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b), is(b, 0x7F));
    const __m128i markers = _mm_or_si128(
        _mm_and_si128(is(b, '/'), is(next, '*')),
        _mm_or_si128(_mm_and_si128(is(b, '<'), is(next, '!')),
                     _mm_and_si128(_mm_and_si128(is(b, '-'), is(next, '-')), is(after, '>'))));
    const __m128i strings = _mm_or_si128(is(b, '"'), _mm_or_si128(is(b, '\''), is(b, '\\')));
    const __m128i hit = _mm_or_si128(_mm_or_si128(control, markers), _mm_or_si128(strings, is(b, '}')));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
  }
  return bits;
}

}  // namespace
#endif

template <unsigned stops>
std::size_t Scanner::runEnd() const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input_.data());
  const std::size_t size = input_.size();
  std::size_t i = cursor_;
  while (true) {
#if defined(__SSE2__)
    // Sixteen bytes a round; the bytes passed over are plain ones and
    // marker bytes that open nothing, which the byte loop passes as well.
    while (size - i > 16) {
      const unsigned stop = firstStop<stops>(bytes + i);
      i += stop;
      if (stop != 16) break;
    }
#endif
    while (i < size && (kByteClasses[bytes[i]] & stops) == 0) ++i;
    if (i < size && (kByteClasses[bytes[i]] & stops) == kMarkerStart && !opensCommentAt(i)) {
      ++i;
      continue;
    }
    return i;
  }
}

void Scanner::skipCommentsAndMarkers() {
  while (lookingAt("/*")) {
    cursor_ += 2;
    // The byte right after "/*" may be the "/" of "/*/"; that does not close.
    const std::size_t close = input_.find("*/", cursor_);
    cursor_ = close == std::string_view::npos ? input_.size() : close + 2;
  }
  if (remaining() >= 5) {
    if (lookingAt("<!--")) cursor_ += 4;
    if (lookingAt("-->")) cursor_ += 3;
  }
}

// Collects a prelude up to "{" or ";" (or, inside an at-rule block whose
// rules are read, up to the "}" that closes it).  A ";" ends an at-rule
// statement (skipped, together with a "}" right after it at the top level)
// or throws away a stray prelude, after which reading goes on; a "{" opens a
// style-rule block, or an at-rule block when the prelude holds an "@".  An
// at-rule block whose rules count as the sheet's own (rulesAreRead) is
// entered, and reading goes on inside it.
//
// Each round takes a run of plain bytes, then one byte that may matter: a
// comment or marker there is skipped, and the byte after it is taken as it
// is (a comment right after a marker stays in the text).
void Scanner::readPrelude(bool& done) {
  clearToken();
  preludeStart_ = cursor_;
  const bool inBlock = openBlocks_ != 0;
  constexpr unsigned kStops = kMarkerStart | kDropped | kPreludeEnd | kAtSign;
  auto ends = [&] {
    return current() == '{' || current() == ';' || (inBlock && current() == '}');
  };
  while (!atEnd()) {
    const std::size_t plain = inBlock ? runEnd<kStops | kBlockEnd>() : runEnd<kStops>();
    keep(cursor_, plain);
    cursor_ = plain;
    if (atEnd() || ends()) break;
    const std::size_t before = cursor_;
    skipComments();
    if (cursor_ != before && (atEnd() || ends())) continue;
    const unsigned char c = current();
    if (c == '@') state_ = InAtRule;
    if (!ascii::isControl(c)) keep(cursor_, cursor_ + 1);
    ++cursor_;
  }
  if (atEnd()) {  // an unfinished prelude is lost
    if (!token_.empty()) tell(PassedOver::UnfinishedPrelude, preludeStart_);
    return;
  }

  if (current() == '}') {
    // The end of the at-rule block being read; text before it is stray.
    state_ = ExpectRule;
    if (!token_.empty()) tell(PassedOver::StrayText, preludeStart_);
    ++cursor_;
    closeBlock();
    return;
  }
  if (state_ == InAtRule && current() == ';') {
    ++cursor_;
    state_ = ExpectRule;
    // At the top level a "}" right after the statement goes with it; inside
    // a block it is the block's end.
    if (!inBlock && !atEnd() && current() == '}') ++cursor_;
    tell(PassedOver::AtRuleStatement, preludeStart_);
    done = true;
    return;
  }
  if (current() == '{') {
    // An "@" anywhere in the prelude has made it an at-rule already.
    if (state_ != InAtRule) {
      state_ = SelectorRead;
    } else if (rulesAreRead(input_.substr(preludeStart_, cursor_ - preludeStart_))) {
      // Its rules are read as if they stood at the top level.
      state_ = ExpectRule;
      if (diagnostics_ != nullptr) diagnostics_->atRuleBlockEntered(preludeStart_, cursor_);
      ++openBlocks_;
      ++cursor_;
      return;
    }
    ++cursor_;
    done = true;
    return;
  }
  // A ";" after a prelude without "@": the next round starts a new prelude.
  ++cursor_;
  if (!token_.empty()) tell(PassedOver::StrayText, preludeStart_);
}

void Scanner::closeBlock() {
  --openBlocks_;
  if (diagnostics_ != nullptr) diagnostics_->atRuleBlockLeft(cursor_);
}

// Collects a block body up to the next "}" outside strings and escapes (or
// the end of the input, which completes the block all the same).  The block
// of an at-rule is skipped up to its matching "}" instead, so that the rules
// nested in it neither become rules of their own nor leave a "}" for the
// next prelude.
void Scanner::readBlock() {
  clearToken();
  if (state_ == InAtRule) {
    skipAtRuleBlock();
    tell(PassedOver::AtRuleBlock, preludeStart_);
    state_ = BlockRead;
    return;
  }
#if defined(__SSE2__)
  // While 64 bytes and two more remain, the stops of 64 bytes are found at
  // once and taken bit by bit: a control character is left out and the run
  // goes on after it, a "/", "<" or "-" that opens nothing stays in the
  // run, and any other stop ends the run and is read as below, after which
  // the search starts again where that left the cursor.  The bytes from the
  // cursor to `scan` are plain ones not yet kept.
  const auto* bytes = reinterpret_cast<const unsigned char*>(input_.data());
  std::size_t scan = cursor_;
  while (input_.size() - scan > 65) {
    std::uint64_t stops = bodyStops(bytes + scan);
    bool moved = false;
    while (stops != 0) {
      const std::size_t at = scan + static_cast<std::size_t>(__builtin_ctzll(stops));
      stops &= stops - 1;
      const unsigned char c = bytes[at];
      if (ascii::isControl(c)) {
        keep(cursor_, at);
        cursor_ = at + 1;
        continue;
      }
      if ((kByteClasses[c] & kMarkerStart) != 0 && !opensCommentAt(at)) continue;
      keep(cursor_, at);
      cursor_ = at;
      if (!readBodyStop()) {
        state_ = BlockRead;
        if (!atEnd()) ++cursor_;
        return;
      }
      moved = true;
      break;
    }
    scan = moved ? cursor_ : scan + 64;
  }
#endif
  while (!atEnd()) {
    const std::size_t plain = runEnd<kMarkerStart | kDropped | kBlockEnd | kString>();
    keep(cursor_, plain);
    cursor_ = plain;
    if (atEnd() || !readBodyStop()) break;
  }
  state_ = BlockRead;
  if (!atEnd()) ++cursor_;
}

// Reads what stops a run of a block body at the cursor: a comment or marker
// (skipped, then the byte after it taken as it is), a string, an escape or
// a control character.  False at the "}" that ends the body, or at the end
// of the input.
bool Scanner::readBodyStop() {
  if (current() == '}') return false;
  skipComments();
  if (atEnd() || current() == '}') return false;
  const unsigned char c = current();
  if (c == '"' || c == '\'') {
    readString(static_cast<char>(c));
  } else if (c == '\\') {
    readEscape(false);
  } else {
    if (!ascii::isControl(c)) keep(cursor_, cursor_ + 1);
    ++cursor_;
  }
  return true;
}

// From a backslash: it stays, with the byte after it whatever that is, so
// that the declaration cutter sees the same escape.  A line break after it
// is escaped by nothing: outside a string both stay (the cutter then takes
// the backslash alone); inside one both go, as the line is continued.
void Scanner::readEscape(bool inString) {
  const std::size_t at = cursor_;
  ++cursor_;
  if (atEnd()) {
    keep(at, cursor_);
    return;
  }
  if (!isLineBreak(current())) {
    keep(at, cursor_ + 1);
    ++cursor_;
    return;
  }
  const bool crlf = current() == '\r' && remaining() >= 2 && input_[cursor_ + 1] == '\n';
  if (!inString) keep(at, cursor_ + 1);
  cursor_ += crlf ? 2 : 1;
}

// Collects a quoted string of a block body, from its opening quote: up to
// its closing quote, or up to a line break (a string left open, which the
// cutter drops with its declaration: the line break stays in the body to
// tell it so), or to the end of the input.  Comments and braces in it are
// its own bytes; control characters are dropped as elsewhere.
void Scanner::readString(char quote) {
  keep(cursor_, cursor_ + 1);
  ++cursor_;
  while (!atEnd()) {
    const std::size_t plain = runEnd<kDropped | kString>();
    keep(cursor_, plain);
    cursor_ = plain;
    if (atEnd()) return;
    const unsigned char c = current();
    if (c == '\\') {
      readEscape(true);
      continue;
    }
    if (c == static_cast<unsigned char>(quote) || isLineBreak(c)) {
      keep(cursor_, cursor_ + 1);
      ++cursor_;
      return;
    }
    if (!ascii::isControl(c)) keep(cursor_, cursor_ + 1);
    ++cursor_;
  }
}

// Skips the body of an at-rule block and its closing "}", counting the "{"
// and "}" nested in it.  Comments, strings and escaped bytes are passed over
// whole, so their braces do not count; a string ends at its closing quote or
// at a line break (as CSS ends an unclosed one), an escape takes the byte
// after the backslash.  A block left open runs to the end of the input.
// Nothing is collected: the driver drops the block anyway.
void Scanner::skipAtRuleBlock() {
  std::size_t depth = 1;
#if defined(__SSE2__)
  // As in readBlock: while 64 bytes and two more remain, the stops of 64
  // bytes are taken bit by bit; braces count, an escape takes the byte
  // after it, and after a string or a comment the search starts again where
  // it left the cursor.
  const auto* bytes = reinterpret_cast<const unsigned char*>(input_.data());
  std::size_t scan = cursor_;
  while (input_.size() - scan > 65) {
    std::uint64_t stops = bodyStops<true>(bytes + scan);
    bool moved = false;
    while (stops != 0) {
      const std::size_t at = scan + static_cast<std::size_t>(__builtin_ctzll(stops));
      stops &= stops - 1;
      const unsigned char c = bytes[at];
      if (c == '{') {
        ++depth;
        continue;
      }
      if (c == '}') {
        if (--depth != 0) continue;
        cursor_ = at + 1;
        return;
      }
      if (c == '\\') {
        // The escaped byte (which exists: two bytes follow the window) is
        // passed whatever it is: its bit goes, or the next window starts
        // after it.
        if (at + 1 - scan < 64) {
          stops &= ~(std::uint64_t{1} << (at + 1 - scan));
          continue;
        }
        cursor_ = at + 2;
        moved = true;
        break;
      }
      if ((kByteClasses[c] & kMarkerStart) != 0 && !opensCommentAt(at)) continue;
      cursor_ = at;
      if (!skipBlockStop(depth)) return;
      moved = true;
      break;
    }
    scan = moved ? cursor_ : scan + 64;
  }
  cursor_ = scan;
#endif
  while (!atEnd()) {
    cursor_ = runEnd<kMarkerStart | kBlockOpen | kBlockEnd | kString>();
    if (atEnd() || !skipBlockStop(depth)) break;
  }
}

// Passes what stops a run of a skipped block at the cursor: a comment or
// marker (then the byte after it as it is), a brace (counted in `depth`),
// an escape with the byte it escapes, a string.  False at the "}" that ends
// the block, or at the end of the input.
bool Scanner::skipBlockStop(std::size_t& depth) {
  skipComments();
  if (atEnd()) return false;
  const unsigned char c = current();
  ++cursor_;
  if (c == '{') {
    ++depth;
  } else if (c == '}' && --depth == 0) {
    return false;
  } else if (c == '\\') {
    if (!atEnd()) ++cursor_;
  } else if (c == '"' || c == '\'') {
    skipString(static_cast<char>(c));
  }
  return true;
}

// From just after an opening quote: past the closing one, or to the line
// break that ends the string unclosed (left for the caller), or to the end.
void Scanner::skipString(char quote) {
  while (!atEnd()) {
    const char c = input_[cursor_];
    if (c == quote) {
      ++cursor_;
      return;
    }
    if (c == '\n' || c == '\r' || c == '\f') return;
    cursor_ += c == '\\' && remaining() >= 2 ? 2 : 1;
  }
}

void Scanner::scanNext() {
  clearToken();
  while (!atEnd() && ascii::isSpace(current())) ++cursor_;
  bool done = false;
  while (!atEnd() && !done) {
    skipComments();
    switch (state_) {
      case ExpectRule:
        readPrelude(done);
        break;
      case SelectorRead:
      case InAtRule:
        readBlock();
        done = true;
        break;
      default:
        // The driver always resets BlockRead before the next step.
        done = true;
        break;
    }
  }
}

}  // namespace cssfilter

/*
 * Fills the sheet's flat arrays from style text and answers lookups by selector. parse() hands the
 * text to driveRules, which works through beginPrelude, addBody and endBlock for a rule; addBody
 * in turn has parseDeclarations feed add, addCustom and addDeferred, which append to longhands_
 * and values_. Names wait in pendingNames_ until endBlock interns them and links the rule to them
 * through namings_. Lookups then go from slots_ to a selector, along its chain of namings to
 * rules, and on to ranges of longhands_. Entries are only ever appended, so indices stay good
 * while views into the text arenas may not.
 */
#include "css/import_sheet.h"

#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "css/declaration_parser.h"
#include "css/rule_driver.h"
#include "css/scanner.h"
#include "values/ascii.h"

namespace cssfilter {
namespace {

// Offsets and counts are 32-bit; a sheet that would need more is refused as
// out of memory rather than wrapped.
std::uint32_t narrowed(std::size_t n) {
  // The maximum itself is refused too, because kNone uses that value to end a chain and a slot
  // stores id + 1 in 32 bits. The largest number let through is 0xFFFFFFFE.
  if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  return static_cast<std::uint32_t>(n);
}

// The hash of a selector text, eight bytes at a time (a name's last bytes
// are read as the eight that end it), finished so that the low bits that
// pick a slot and the high bits of the tag both depend on every byte.
std::size_t textHash(std::string_view text) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char* p = text.data();
  std::size_t n = text.size();
  // The length seeds the hash, which tells apart short texts that load the same word: "a" and "aa"
  // both give three times the byte "a" below.
  std::uint64_t h = static_cast<std::uint64_t>(n) * kMul;
  auto mix = [&](std::uint64_t word) {
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  };
  if (n >= 8) {
    // Stops with 1 to 8 bytes left, so the last read may overlap the one before but never passes
    // the end. For 12 bytes the loop mixes bytes 0-7 and the final read takes bytes 4-11.
    for (; n > 8; p += 8, n -= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      mix(word);
    }
    std::uint64_t word;
    std::memcpy(&word, p + n - 8, 8);
    mix(word);
  } else {
    std::uint64_t word = 0;
    // Lengths 4 to 7 are covered by two reads of four that may overlap: for 5 bytes, 0-3 and 1-4.
    if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      word = a | static_cast<std::uint64_t>(b) << 32;
    } else if (n != 0) {
      // For 1 to 3 bytes the first, middle and last positions cover them all: indices 0, 1, 1 for
      // two bytes and 0, 1, 2 for three.
      word = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
             static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    mix(word);
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

// Whether `text` holds a byte 0x80-0xFF.
bool holdsHighBytes(std::string_view text) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  // Leftover bytes land in the lowest byte of the word, whose top bit the mask tests as well.
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ull) != 0;
}

}  // namespace

int ImportSheet::parse(const char* text, ParseObserver* diagnostics) {
  Scanner scanner;
  if (!scanner.setInput(text)) return -1;
  // Set anew by each parse that gets this far, null included, so an observer given to an earlier
  // parse is not told about this text.
  this->diagnostics = diagnostics;
  if (diagnostics != nullptr) {
    scanner.observe(diagnostics, &sourceMap_);
    diagnostics->textStarted(text);
  }
  // Room for what typical sheets hold, so that the arrays are seldom moved
  // while they fill (what is reserved and never used is never touched).
  const std::size_t length = std::strlen(text);
  textLength_ += length;
  longhands_.reserve(longhands_.size() + length / 16);
  values_.reserve(values_.size() + length / 4);
  driveRules(scanner, *this);
  return 0;
}

// The view points into names_, so it holds only until another selector is interned, which may move
// the arena.
std::string_view ImportSheet::selectorName(SelectorId id) const {
  const SelectorEntry& entry = selectors_[id];
  return std::string_view(names_.data() + entry.offset, entry.length);
}

void ImportSheet::beginPrelude(std::string_view prelude) {
  pendingNames_.clear();
  pendingEnds_.clear();
  // Depends on the prelude and not on the names found in it; a prelude of commas only still lets
  // its rule be kept, with no selector naming it.
  hasPrelude_ = !prelude.empty();
  if (diagnostics != nullptr && hasPrelude_) {
    diagnostics->ruleStarted(prelude, sourceMap_.textOffset(0));
  }
  forEachSelectorName(prelude, scratch_, [&](std::string_view name, std::size_t begin, std::size_t end) {
    if (diagnostics != nullptr) {
      // The end is taken as one past the last byte's place, since the byte at `end` may belong to
      // a later piece. With pieces (0, 0) and (2, 10), a name ending at 2 ends at text offset 2,
      // not 10.
      diagnostics->selectorNamed(name, sourceMap_.textOffset(begin),
                                 end > begin ? sourceMap_.textOffset(end - 1) + 1 : sourceMap_.textOffset(begin));
    }
    pendingNames_.append(name);
    // Names are stored without separators: "h1" and ".a" give "h1.a" with ends 2 and 4.
    pendingEnds_.push_back(narrowed(pendingNames_.size()));
  });
}

void ImportSheet::addBody(std::string_view body) {
  hasBody_ = !body.empty();
  // A body without a prelude is dropped unread.
  if (diagnostics != nullptr && hasBody_) {
    if (hasPrelude_) {
      diagnostics->bodyStarted(body, sourceMap_);
    } else {
      diagnostics->passedOver(PassedOver::BodyWithoutSelector, sourceMap_.textOffset(0),
                              sourceMap_.textOffset(body.size() - 1) + 1);
    }
  }
  if (hasPrelude_ && hasBody_) {
    // Pushed before the declarations are read, because addCustom and addDeferred set their flags
    // on rules_.back(). The count is only known afterwards.
    rules_.push_back(RuleSpan{narrowed(longhands_.size()), 0, false, false});
    parseDeclarations(body, *this);
    rules_.back().count = narrowed(longhands_.size()) - rules_.back().first;
  }
}

void ImportSheet::endBlock() {
  if (hasPrelude_ && hasBody_) {
    const auto rule = narrowed(rules_.size() - 1);
    std::size_t begin = 0;
    for (const std::uint32_t end : pendingEnds_) {
      // Interning waits until the rule is known to be kept; otherwise a rule with an empty body
      // would give its selectors ids, and with them a place in the record order.
      const SelectorId id = intern(std::string_view(pendingNames_).substr(begin, end - begin));
      addNaming(id, rule);
      // Told once for each listed name, so a text repeated in the group is reported twice although
      // addNaming links it once.
      if (diagnostics != nullptr) diagnostics->selectorAdded(id);
      begin = end;
    }
  }
  if (diagnostics != nullptr && hasPrelude_) diagnostics->ruleEnded(hasBody_);
  hasPrelude_ = false;
  hasBody_ = false;
}

void ImportSheet::keep(PropertyId id, std::uint16_t tag, std::string_view name,
                       std::string_view value) {
  const std::uint32_t offset = narrowed(values_.size());
  // Called only for its check, before any byte is appended. The sum fitting in 32 bits also makes
  // the plain cast of the value's length below sound.
  narrowed(values_.size() + name.size() + value.size());
  if (!name.empty()) values_.append(name);
  values_.append(value);
  longhands_.push_back(Longhand{offset, static_cast<std::uint32_t>(value.size()), id, tag});
  narrowed(longhands_.size());
}

void ImportSheet::add(PropertyId id, std::string_view value) {
  keep(id, kLonghand, {}, value);
  if (diagnostics != nullptr) diagnostics->longhandKept(id, value, entryCount() - 1);
}

namespace {

// Trailing blanks are no part of a value.
std::string_view trimmedEnd(std::string_view value) {
  while (!value.empty() && ascii::isSpace(static_cast<unsigned char>(value.back()))) {
    value.remove_suffix(1);
  }
  return value;
}

}  // namespace

void ImportSheet::addCustom(std::string_view name, std::string_view value) {
  // A name too long for the tag is not kept (var() then finds nothing under
  // it).
  value = trimmedEnd(value);
  // The limit is 65534 bytes, as a length of 65535 in the tag would read as kDeferred.
  if (name.size() > kMaxCustomName) {
    if (diagnostics != nullptr) diagnostics->unknownProperty();
    return;
  }
  keep(0, static_cast<std::uint16_t>(name.size()), name, value);
  rules_.back().resolvable = true;
  rules_.back().custom = true;
  if (diagnostics != nullptr) diagnostics->customPropertyKept(name, entryCount() - 1);
}

void ImportSheet::addDeferred(PropertyId id, std::string_view value) {
  keep(id, kDeferred, {}, trimmedEnd(value));
  rules_.back().resolvable = true;
  if (diagnostics != nullptr) diagnostics->declarationDeferred(id, entryCount() - 1);
}

ImportSheet::Entry ImportSheet::entryAt(std::uint32_t index) const {
  const Longhand& entry = longhands_[index];
  const char* text = values_.data() + entry.offset;
  switch (entry.tag) {
    case kLonghand:
      return {EntryKind::Longhand, entry.id, {}, std::string_view(text, entry.length), index};
    case kDeferred:
      return {EntryKind::Deferred, entry.id, {}, std::string_view(text, entry.length), index};
    default:
      // Name and value lie back to back: for "--w" and "10px" the tag is 3 and the length 4, so
      // the value starts 3 bytes after the entry's offset.
      return {EntryKind::Custom, 0, std::string_view(text, entry.tag),
              std::string_view(text + entry.tag, entry.length), index};
  }
}

bool ImportSheet::needsResolving(SelectorId id) const {
  // The flags sit on the rules, so the chain is walked without looking at a single entry.
  for (std::uint32_t n = selectors_[id].firstNaming; n != kNone; n = namings_[n].next) {
    if (rules_[namings_[n].rule].resolvable) return true;
  }
  return false;
}

bool ImportSheet::declaresCustom(SelectorId id) const {
  for (std::uint32_t n = selectors_[id].firstNaming; n != kNone; n = namings_[n].next) {
    if (rules_[namings_[n].rule].custom) return true;
  }
  return false;
}

std::vector<SelectorId> ImportSheet::rootSelectors(bool conditional) const {
  std::vector<SelectorId> roots;
  for (SelectorId id = 0; id < selectors_.size(); ++id) {
    const std::string_view name = selectorName(id);
    std::size_t stem = 0;
    if (name.substr(0, 5) == ":root") {
      stem = 5;
    } else if (name.size() >= 4 && ascii::equalsLowered(name.substr(0, 4), "html")) {
      stem = 4;
    } else {
      continue;
    }
    if (!conditional) {
      // Only the bare stem counts here, while the conditional branch skips it, so the two lists
      // never share a selector.
      if (name.size() == stem) roots.push_back(id);
      continue;
    }
    // One compound: conditions right after the stem, no combinator.
    if (name.size() == stem || std::string_view(":[.#").find(name[stem]) == std::string_view::npos) continue;
    if (selectorCompounds(name).size() == 1) roots.push_back(id);
  }
  return roots;
}

std::optional<SelectorId> ImportSheet::findSelector(std::string_view name) const {
  // Before the first selector is interned there is no table, and the mask would be computed from a
  // size of zero.
  if (slots_.empty()) return std::nullopt;
  const std::size_t hash = textHash(name);
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = slotTag(hash);
  for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if ((slots_[slot] & ~kSlotIdMask) != tag) continue;
    const SelectorId id = static_cast<SelectorId>(slots_[slot] & kSlotIdMask) - 1;
    if (selectors_[id].hash == hash && selectorName(id) == name) return id;
  }
  return std::nullopt;
}

SelectorId ImportSheet::intern(std::string_view name) {
  const std::size_t hash = textHash(name);
  // Keeps the table at most half full, so every probe meets a free slot and ends. The 513th
  // selector needs 1026 > 1024 and doubles the first table. This must come before the mask and
  // slot are computed, as growing changes both.
  if (2 * (selectors_.size() + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = slotTag(hash);
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) {
    // Only a slot whose tag matches leads to the entry and its text.
    if ((slots_[slot] & ~kSlotIdMask) == tag) {
      const SelectorId id = static_cast<SelectorId>(slots_[slot] & kSlotIdMask) - 1;
      if (selectors_[id].hash == hash && selectorName(id) == name) return id;
    }
    slot = (slot + 1) & mask;
  }
  const SelectorId id = narrowed(selectors_.size());
  const std::uint32_t offset = narrowed(names_.size());
  narrowed(names_.size() + name.size());
  selectors_.push_back(
      SelectorEntry{offset, static_cast<std::uint32_t>(name.size()), kNone, kNone, hash});
  names_.append(name);
  slots_[slot] = tag | (id + 1);
  highBytes_ = highBytes_ || holdsHighBytes(name);
  return id;
}

void ImportSheet::grow() {
  // The size stays a power of two, which lets `size - 1` serve as the mask.
  const std::size_t size = slots_.empty() ? 1024 : 2 * slots_.size();
  platform::LargeVector<std::uint64_t> slots(size, 0);
  const std::size_t mask = size - 1;
  for (SelectorId id = 0; id < selectors_.size(); ++id) {
    // Stored hashes are enough to place the entries again; the texts are known to differ, so none
    // is read or compared.
    std::size_t slot = selectors_[id].hash & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = slotTag(selectors_[id].hash) | (id + 1);
  }
  slots_ = std::move(slots);
}

void ImportSheet::addNaming(SelectorId id, std::uint32_t rule) {
  // Rules are added in rising order, so a naming of the same rule can only be the last in the
  // chain. Appending at the tail is what keeps each chain in rule order, which forEachEntryOf
  // needs for its merge.
  SelectorEntry& entry = selectors_[id];
  // A group that lists the same text twice still names the rule once.
  if (entry.lastNaming != kNone && namings_[entry.lastNaming].rule == rule) return;
  const std::uint32_t naming = narrowed(namings_.size());
  namings_.push_back(Naming{rule, kNone});
  if (entry.lastNaming == kNone) {
    entry.firstNaming = naming;
  } else {
    namings_[entry.lastNaming].next = naming;
  }
  entry.lastNaming = naming;
}

}  // namespace cssfilter

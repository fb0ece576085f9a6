// The declarations of a sheet that need the whole sheet (var(), rem, em),
// resolved record by record.
//
// var(--x) in a rule's value is looked up first among the custom properties
// of the rules that name the same selector (later ones winning, as
// elsewhere), then, as custom properties inherit, among those of the
// selectors that reach its elements (inheritedScopes: the selector with
// fewer conditions, its last compound alone, its ancestors), of "*", and of
// the rules naming the root element (":root", "html", any selector of a
// group; then the root under conditions, ":root:not(.dark)").  A custom
// property found in a scope has its own references resolved in that scope,
// as CSS computes it on the element that declares it; "initial" is no
// value.  rem counts against the
// root's font size (the last font-size of the root's rules, when it is an
// absolute size or a percentage or em of 16px; else 16px, which is 12pt); em
// counts against the record's own font size (an absolute one, or em and
// percentages of the root's size), else the root's.
//
// Each custom property is resolved once per scope; the whole import's
// substitution is limited to a budget that grows with the text, so that no
// sheet can make the work grow faster than its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "css/import_sheet.h"
#include "css/parse_observer.h"
#include "css/selector_parser.h"
#include "css/vocabulary_ids.h"

namespace cssfilter {

class SheetResolver {
 public:
  // The budget comes from the size of the text the sheet was parsed from.
  explicit SheetResolver(const ImportSheet& sheet, ParseObserver* observer = nullptr);
  ~SheetResolver();
  SheetResolver(const SheetResolver&) = delete;
  SheetResolver& operator=(const SheetResolver&) = delete;

  // Calls visit(PropertyId, std::string_view value, std::uint32_t index)
  // for the longhands of selector `id` in merge order: the sheet's
  // longhands as forEachNumberedLonghand gives them, and in the place of
  // each deferred declaration the longhands it gives for this selector
  // (numbered from the sheet's entry count on).  The views stay valid until
  // the next call.
  template <class Visit>
  void forEachLonghand(SelectorId id, Visit&& visit);

  // The root font size in points.
  double rootFontPoints();

  struct Longhand {
    PropertyId id;
    std::string_view value;
    std::uint32_t index;
  };

 private:
  class Scope;
  class LazyScope;
  class Sizes;
  class Collector;

  // The longhands of a selector that needs resolving.
  const std::vector<Longhand>& resolve(SelectorId id);
  // Resolves deferred declaration `entry` for the record being resolved
  // (resolve's scope, sizes and sink), or gives again what it gave before.
  void resolveDeferred(const ImportSheet::Entry& entry, LazyScope& own, Sizes& sizes, Collector& collector);
  // The font size in points that the entries of `selectors` set last, in
  // `scope`, with em and percentages of `relativeTo`; none when they set no
  // size that counts.
  std::optional<double> lastFontSize(const std::vector<SelectorId>& selectors, VariableSource& scope,
                                     double relativeTo);
  Scope& rootScope();
  // The selectors naming the root element without conditions, found once.
  const std::vector<SelectorId>& rootSelectors();
  // The scope of selector `id`, made when first asked for.
  Scope& scopeOf(SelectorId id);

  const ImportSheet& sheet_;
  ParseObserver* observer_;
  std::size_t budget_;  // bytes that substitution may still produce
  std::unique_ptr<Scope> root_;
  std::unique_ptr<Scope> conditionalRoot_;
  std::vector<Scope*> scopes_;  // by selector, found when first asked for
  std::vector<std::unique_ptr<Scope>> owned_;
  // The scopes of selectors that declare nothing themselves, by chain:
  // selectors reached by the same scopes share one.
  std::map<std::vector<Scope*>, Scope*> byChain_;
  InheritedScopes inherited_;  // storage for scopeOf
  std::vector<SelectorId> others_;  // scopeOf's selectors to look in, of each call in progress
  // The cycle flags of the custom properties being resolved, innermost last.
  std::vector<bool*> open_;
  std::optional<double> rootPoints_;
  std::optional<std::vector<SelectorId>> roots_;
  std::uint32_t nextIndex_;
  // Texts kept until the next record, in blocks that never move and are
  // reused from record to record.
  class TextStore {
   public:
    std::string_view keep(std::string_view text);
    void clear() {
      block_ = 0;
      used_ = 0;
    }

   private:
    static constexpr std::size_t kBlockSize = 4096;
    struct Block {
      std::unique_ptr<char[]> bytes;
      std::size_t size;
    };
    std::vector<Block> blocks_;
    std::size_t block_ = 0;  // the block being filled
    std::size_t used_ = 0;   // bytes of it taken
  };

  // The current record's resolved longhands and the texts they view.
  std::vector<Longhand> longhands_;
  TextStore texts_;
  // What deferred declarations gave, to give again for another record of
  // the same scope (the selectors of a group): a declaration that did not
  // count em against the record's own font size gives the same longhands
  // wherever its var() finds the same custom properties.
  struct Given {
    Scope* scope;        // where its var() looked; null: it looked nowhere
    std::size_t spent;   // bytes its substitution spent
    std::uint32_t first;  // its longhands in givenLonghands_
    std::uint32_t count;
  };
  struct GivenLonghand {
    PropertyId id;
    std::uint32_t offset;  // its value in givenText_
    std::uint32_t size;
  };
  std::vector<std::uint32_t> givenOf_;  // by entry: index in given_ + 1, or 0
  std::vector<Given> given_;
  std::vector<GivenLonghand> givenLonghands_;
  std::string givenText_;
  // The sink of resolve, kept from record to record for the buffers it
  // holds (made when first needed).
  std::unique_ptr<Collector> collector_;
};

template <class Visit>
void SheetResolver::forEachLonghand(SelectorId id, Visit&& visit) {
  if (!sheet_.needsResolving(id)) {
    sheet_.forEachNumberedLonghand(id, visit);
    return;
  }
  for (const Longhand& longhand : resolve(id)) visit(longhand.id, longhand.value, longhand.index);
}

}  // namespace cssfilter

// The HTML standard's stack of open elements (13.2.4.2), with what its
// rules ask of it answered in constant time: the topmost element of a name
// or of a category, so that "has an element in scope" is a comparison of
// two positions, and an end tag finds its element without a search down
// the stack.  The stack is a plain vector, bottom first, and a slot is a
// position in it; beside it, for each category, the positions of its
// elements in order, so that the topmost is the last, and for each name
// the topmost, each element linked to the next of its name below and
// above it.  A push and a pop touch the ends of those lists only.  What
// happens in the middle of the stack is rare (the adoption agency, a
// misnested form or a): a removal moves the elements above it down, and a
// move rewrites the lists within its range alone.
#ifndef VEILMARK_OPEN_ELEMENTS_H_
#define VEILMARK_OPEN_ELEMENTS_H_

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "elements.h"
#include "flat_map.h"

struct OpenElement {
  std::uint32_t name;  // a Name, or a number that NameTable gave
  Namespace ns;
  bool html_integration_point;  // svg foreignObject, desc, title; annotation-xml by its encoding
  std::uint32_t id;             // which element it is, for the pointers into the stack
  bool tracked = false;         // whether slot_of finds it by its id
  bool counted = false;         // by its attributes (ParserSettings::counted_attributes)
  std::uint16_t categories = 0;

  bool is(Name element, Namespace in = Namespace::html) const {
    return name == static_cast<std::uint32_t>(element) && ns == in;
  }
};

class OpenElements {
 public:
  using Slot = std::uint32_t;
  static constexpr Slot none = UINT32_MAX;

  explicit OpenElements(bool select_resets) : select_resets_(select_resets) {
    stack_.reserve(64);
    grow_category_lists();
  }

  // Slots stay where they are until an element below them leaves.
  Slot push(OpenElement element);
  void pop();
  void remove(Slot slot);
  // Pops elements until the one at slot has been popped.
  void pop_through(Slot slot) {
    while (stack_.size() > slot) pop();
  }
  // The adoption agency's inner loop takes elements out as it walks down:
  // they are marked, and leave together, the slots staying where they are
  // till then.  Returns how many left.
  void mark_for_removal(Slot slot) { marked_.push_back(slot); }
  std::size_t remove_marked();

  bool empty() const { return stack_.empty(); }
  // How many pushes there have been, the adoption agency's and a removal's
  // included: the stack's work.
  std::uint64_t pushed() const { return pushed_; }
  std::size_t size() const { return stack_.size(); }
  Slot current() const { return stack_.empty() ? none : static_cast<Slot>(stack_.size() - 1); }
  const OpenElement& at(Slot slot) const { return stack_[slot].element; }
  OpenElement& at(Slot slot) { return stack_[slot].element; }
  // The element just below slot (the one above it, in the standard's
  // words), or none.
  Slot below(Slot slot) const { return slot == 0 ? none : slot - 1; }
  Slot above(Slot slot) const { return slot + 1 < stack_.size() ? slot + 1 : none; }
  Slot topmost(Category category) const;
  Slot topmost_named(std::uint32_t name, Namespace ns) const {
    const std::size_t key = name * std::size_t{3} + static_cast<std::size_t>(ns);
    return key < topmost_by_name_.size() ? topmost_by_name_[key] : none;
  }
  Slot topmost_named(Name name, Namespace ns = Namespace::html) const {
    return topmost_named(static_cast<std::uint32_t>(name), ns);
  }
  // Whether the element at target is in the scope that boundary bounds.
  bool in_scope(Slot target, Category boundary) const {
    return target != none && (topmost(boundary) == none || target >= topmost(boundary));
  }
  Slot slot_of(std::uint32_t id) const;
  // The element at slot becomes a new one like it (the adoption agency's
  // "create an element for the token").
  void renumber(Slot slot, std::uint32_t id);
  // The elements named first to first + count - 1 are counted (see
  // foreign_or_counted_count).
  void count_names(std::uint32_t first, std::uint32_t count) {
    first_counted_ = first;
    counted_names_ = count;
  }
  // How many open elements are not HTML elements, or have a counted name:
  // while there are none, text in the data state is a body's text.
  std::size_t foreign_or_counted_count() const { return foreign_or_counted_; }
  // How many open elements are counted by their attributes.
  std::size_t counted_by_attribute_count() const { return counted_by_attribute_; }

  // The adoption agency's last step: the element at slot leaves the stack
  // and one like it, numbered id, goes in just above the element at target.
  // Returns the new element's slot.
  Slot move_above(Slot slot, Slot target, std::uint32_t id);

 private:
  // The lists by category: html_element, special,
  // special_but_address_div_p, scope_boundary, select_scope_boundary.  The
  // other scopes' boundaries and the elements that reset the insertion
  // mode are found by their names.
  static constexpr int category_list_count = 5;
  static unsigned lists_of(const OpenElement& element) {
    return ((element.categories >> 1) & 0xfu) | ((element.categories & select_scope_boundary) ? 1u << 4 : 0u);
  }
  bool is_foreign_or_counted(const OpenElement& element) const {
    return element.ns != Namespace::html || element.name - first_counted_ < counted_names_ || element.counted;
  }
  static std::size_t key_of(const OpenElement& element) {
    return element.name * std::size_t{3} + static_cast<std::size_t>(element.ns);
  }
  Slot topmost_of_names(std::initializer_list<Name> names) const;
  Slot last_of_list(int list) const {
    return category_sizes_[list] == 0 ? none : category_lists_[list][category_sizes_[list] - 1];
  }
  void grow_category_lists();
  void rewrite_lists(Slot from, Slot to);
  void relink_name(Slot first, Slot from, Slot to);

  // An element, and the next elements of its name below and above it.
  struct Entry {
    OpenElement element;
    Slot below_same_name, above_same_name;
  };

  bool select_resets_;
  std::vector<Entry> stack_;
  // Each list has room for an entry per element of the stack, and its
  // entries are the first category_sizes_ of them: a push writes the slot
  // onto every list and counts it where the element is on the list, with
  // neither a branch nor a test of the room.
  std::vector<Slot> category_lists_[category_list_count];
  std::size_t category_sizes_[category_list_count] = {};
  std::vector<Slot> topmost_by_name_;  // by name * 3 + namespace
  FlatMap<std::uint32_t, Slot> tracked_;      // the slots of the tracked elements by their ids
  std::vector<Slot> marked_;
  std::size_t foreign_or_counted_ = 0;
  std::uint64_t pushed_ = 0;
  std::size_t counted_by_attribute_ = 0;
  std::uint32_t first_counted_ = 0, counted_names_ = 0;
};

#endif  // VEILMARK_OPEN_ELEMENTS_H_

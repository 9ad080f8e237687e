// The HTML standard's stack of open elements (13.2.4.2), with what its
// rules ask of it answered in constant time: the topmost element of a name
// or of a category, so that "has an element in scope" is a comparison of
// two positions, and an end tag finds its element without a search down
// the stack.  Every element stands on one list per category it is in and
// on the list of its name; the lists are linked through the slots, so
// that the adoption agency can remove and move elements in the middle.
#ifndef VEILMARK_OPEN_ELEMENTS_H_
#define VEILMARK_OPEN_ELEMENTS_H_

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "elements.h"

struct OpenElement {
  std::uint32_t name;  // a Name, or a number that NameTable gave
  Namespace ns;
  bool html_integration_point;  // svg foreignObject, desc, title; annotation-xml by its encoding
  std::uint32_t id;             // which element it is, for the pointers into the stack
  bool tracked = false;         // whether slot_of finds it by its id
  std::uint16_t categories = 0;

  bool is(Name element, Namespace in = Namespace::html) const {
    return name == static_cast<std::uint32_t>(element) && ns == in;
  }
};

class OpenElements {
 public:
  using Slot = std::uint32_t;
  static constexpr Slot none = UINT32_MAX;

  explicit OpenElements(bool select_resets) : select_resets_(select_resets) {}

  Slot push(OpenElement element);
  void pop();
  void remove(Slot slot);
  // Pops elements until the one at slot has been popped.
  void pop_through(Slot slot);

  bool empty() const { return live_ == 0; }
  std::size_t size() const { return live_; }
  Slot current() const { return heads_[0]; }
  const OpenElement& at(Slot slot) const { return slots_[slot].element; }
  OpenElement& at(Slot slot) { return slots_[slot].element; }
  // The element just below slot (the one above it, in the standard's
  // words), or none.
  Slot below(Slot slot) const { return slots_[slot].prev[0]; }
  Slot above(Slot slot) const { return slots_[slot].next[0]; }
  Slot topmost(Category category) const { return heads_[bit_index(category)]; }
  Slot topmost_named(std::uint32_t name, Namespace ns) const;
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

  // The adoption agency's last step: the element at slot leaves the stack
  // and one like it, numbered id, goes in just above the element at target.
  // Returns the new element's slot.
  Slot move_above(Slot slot, Slot target, std::uint32_t id);

 private:
  static constexpr int list_count = category_count + 1;  // and the list of the element's name
  static constexpr int name_list = category_count;
  struct Entry {
    OpenElement element;
    bool live;
    Slot prev[list_count], next[list_count];
  };

  static int bit_index(Category category);
  Slot& head(int list, const OpenElement& element);
  bool on_list(int list, const OpenElement& element) const {
    return list == name_list || (element.categories & (1u << list)) != 0;
  }
  void link(Slot slot);
  void unlink(Slot slot);
  void trim();
  void compact();

  bool select_resets_;
  std::vector<Entry> slots_;
  Slot heads_[category_count] = {none, none, none, none, none, none, none, none, none, none};
  std::vector<Slot> name_heads_;  // by name * 3 + namespace
  std::unordered_map<std::uint32_t, Slot> tracked_;
  std::size_t live_ = 0;
};

#endif  // VEILMARK_OPEN_ELEMENTS_H_

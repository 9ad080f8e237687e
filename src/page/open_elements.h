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
  std::uint16_t categories = 0;

  bool is(Name element, Namespace in = Namespace::html) const {
    return name == static_cast<std::uint32_t>(element) && ns == in;
  }
};

class OpenElements {
 public:
  using Slot = std::uint32_t;
  static constexpr Slot none = UINT32_MAX;

  explicit OpenElements(bool select_resets)
      : select_resets_(select_resets), name_heads_((static_cast<std::size_t>(Name::count) + 1) * 3, none) {
    slots_.reserve(64);
  }

  // Slots stay where they are until the next push.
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
  Slot topmost(Category category) const;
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
  // The lists: every element, html_element, special,
  // special_but_address_div_p, scope_boundary, select_scope_boundary, and
  // the list of the element's name.  The other scopes' boundaries and the
  // elements that reset the insertion mode are found by their names.
  static constexpr int list_count = 7;
  static constexpr int name_list = 6;
  struct Entry {
    explicit Entry(const OpenElement& e) : element(e) {}
    OpenElement element;
    bool live = true;
    Slot prev[list_count], next[list_count];  // set for the lists it is on
  };

  // A list's neighbours outside the range of a move, and the last slot of
  // the range linked onto it.
  struct Neighbours {
    int list;
    OpenElement element;  // whose name, for the name list
    Slot before, after, last;
  };

  static Neighbours& neighbours(std::vector<Neighbours>& outer, int list, const OpenElement& element);
  Slot& head(int list, const OpenElement& element);
  static unsigned lists_of(const OpenElement& element) {
    return (element.categories & 0x1fu) | ((element.categories & select_scope_boundary) ? 1u << 5 : 0u) |
           1u << name_list;
  }
  bool on_list(int list, const OpenElement& element) const { return (lists_of(element) >> list) & 1u; }
  Slot topmost_of_names(std::initializer_list<Name> names) const;
  void link(Slot slot);
  void unlink(Slot slot);
  void trim();
  void compact();

  bool select_resets_;
  std::vector<Entry> slots_;
  Slot heads_[name_list] = {none, none, none, none, none, none};
  std::vector<Slot> name_heads_;  // by name * 3 + namespace
  FlatMap<std::uint32_t, Slot> tracked_;  // the slots of the tracked elements by their ids
  std::size_t live_ = 0;
};

#endif  // VEILMARK_OPEN_ELEMENTS_H_

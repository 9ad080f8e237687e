#include "open_elements.h"

#include <algorithm>
#include <bit>
#include <utility>

OpenElements::Slot OpenElements::topmost_of_names(std::initializer_list<Name> names) const {
  Slot top = none;
  for (Name name : names) {
    const Slot slot = topmost_named(name);
    if (slot != none && (top == none || slot > top)) top = slot;
  }
  return top;
}

OpenElements::Slot OpenElements::topmost(Category category) const {
  using enum Name;
  auto max = [](Slot a, Slot b) { return a == none ? b : b == none ? a : std::max(a, b); };
  switch (category) {
    case any_element: return heads_[0];
    case html_element: return heads_[1];
    case special: return heads_[2];
    case special_but_address_div_p: return heads_[3];
    case scope_boundary: return heads_[4];
    case select_scope_boundary: return heads_[5];
    case list_item_scope_boundary: return max(heads_[4], topmost_of_names({ol, ul}));
    case button_scope_boundary: return max(heads_[4], topmost_named(button));
    case table_scope_boundary: return topmost_of_names({html, table, template_});
    case resets_insertion_mode:
      return max(select_resets_ ? topmost_named(select) : none,
                 topmost_of_names({td, th, tr, tbody, thead, tfoot, caption, colgroup, table, template_, head, body,
                                   frameset, html}));
  }
  return none;
}


OpenElements::Slot& OpenElements::head(int list, const OpenElement& element) {
  if (list != name_list) return heads_[list];
  const std::size_t key = element.name * std::size_t{3} + static_cast<std::size_t>(element.ns);
  if (key >= name_heads_.size()) name_heads_.resize(key + 1, none);
  return name_heads_[key];
}

OpenElements::Slot OpenElements::topmost_named(std::uint32_t name, Namespace ns) const {
  const std::size_t key = name * std::size_t{3} + static_cast<std::size_t>(ns);
  return key < name_heads_.size() ? name_heads_[key] : none;
}

OpenElements::Slot OpenElements::slot_of(std::uint32_t id) const {
  const Slot* slot = tracked_.find(id);
  return slot == nullptr ? none : *slot;
}

void OpenElements::renumber(Slot slot, std::uint32_t id) {
  OpenElement& element = slots_[slot].element;
  if (element.tracked) {
    tracked_.erase(element.id);
    tracked_[id] = slot;
  }
  element.id = id;
}

// Links the element at slot, the topmost one, onto its lists.
void OpenElements::link(Slot slot) {
  Entry& entry = slots_[slot];
  for (unsigned lists = lists_of(entry.element); lists != 0; lists &= lists - 1) {
    const int list = std::countr_zero(lists);
    Slot& top = head(list, entry.element);
    entry.prev[list] = top;
    entry.next[list] = none;
    if (top != none) slots_[top].next[list] = slot;
    top = slot;
  }
}

void OpenElements::unlink(Slot slot) {
  Entry& entry = slots_[slot];
  for (unsigned lists = lists_of(entry.element); lists != 0; lists &= lists - 1) {
    const int list = std::countr_zero(lists);
    const Slot prev = entry.prev[list], next = entry.next[list];
    if (prev != none) slots_[prev].next[list] = next;
    if (next != none) {
      slots_[next].prev[list] = prev;
    } else {
      head(list, entry.element) = prev;
    }
  }
}

OpenElements::Slot OpenElements::push(OpenElement element) {
  // Once the removed elements outnumber the open ones, all of them go, so
  // that memory follows the stack.  Only here: the slots change, and no
  // caller holds one across a push.
  if (slots_.size() - live_ > live_ + 1024) compact();
  element.categories = categories_of(static_cast<Name>(element.name), element.ns, select_resets_);
  const Slot slot = static_cast<Slot>(slots_.size());
  slots_.emplace_back(element);
  link(slot);
  if (element.tracked) tracked_[element.id] = slot;
  ++live_;
  return slot;
}

void OpenElements::pop() {
  remove(current());
}

void OpenElements::remove(Slot slot) {
  Entry& entry = slots_[slot];
  unlink(slot);
  entry.live = false;
  if (entry.element.tracked) tracked_.erase(entry.element.id);
  --live_;
  trim();
}

void OpenElements::pop_through(Slot slot) {
  while (current() != none && current() >= slot) pop();
}

// Drops the removed elements from the top of the slots.
void OpenElements::trim() {
  while (!slots_.empty() && !slots_.back().live) slots_.pop_back();
}

void OpenElements::compact() {
  std::vector<Entry> old;
  old.swap(slots_);
  for (Slot& top : heads_) top = none;
  name_heads_.assign(name_heads_.size(), none);
  tracked_.clear();
  live_ = 0;
  for (const Entry& entry : old) {
    if (entry.live) push(entry.element);
  }
}

// The live elements from slot to target take one step down, each into the
// slot of the live one below it, and the new element takes target's slot.
// Between those slots there are only removed ones.  The elements of each
// list keep their order among themselves, so each list is the same but for
// the slots within the range, which are relinked between the list's
// neighbours outside it.
OpenElements::Slot OpenElements::move_above(Slot slot, Slot target, std::uint32_t id) {
  std::vector<Slot> range;
  for (Slot s = target; s != none && s >= slot; s = below(s)) range.insert(range.begin(), s);
  std::vector<Neighbours> outer;
  for (Slot s : range) {
    const Entry& entry = slots_[s];
    for (int list = 0; list < list_count; ++list) {
      if (!on_list(list, entry.element)) continue;
      Neighbours& o = neighbours(outer, list, entry.element);
      if (o.last == none) o.before = entry.prev[list];
      o.after = entry.next[list];
      o.last = s;
    }
  }
  std::vector<OpenElement> moved;
  for (std::size_t i = 1; i < range.size(); ++i) moved.push_back(slots_[range[i]].element);
  moved.push_back(slots_[slot].element);
  moved.back().id = id;
  if (slots_[slot].element.tracked) tracked_.erase(slots_[slot].element.id);
  for (Neighbours& o : outer) o.last = o.before;
  for (std::size_t i = 0; i < range.size(); ++i) {
    Entry& entry = slots_[range[i]];
    entry.element = moved[i];
    if (entry.element.tracked) tracked_[entry.element.id] = range[i];
    for (int list = 0; list < list_count; ++list) {
      entry.prev[list] = entry.next[list] = none;
      if (!on_list(list, entry.element)) continue;
      Neighbours& o = neighbours(outer, list, entry.element);
      entry.prev[list] = o.last;
      if (o.last != none) slots_[o.last].next[list] = range[i];
      o.last = range[i];
    }
  }
  for (const Neighbours& o : outer) {
    slots_[o.last].next[o.list] = o.after;
    if (o.after != none) {
      slots_[o.after].prev[o.list] = o.last;
    } else {
      head(o.list, o.element) = o.last;
    }
  }
  return target;
}

// The record of one list (one name's list, for the name list) among those
// of a move.
OpenElements::Neighbours& OpenElements::neighbours(std::vector<Neighbours>& outer, int list,
                                                  const OpenElement& element) {
  for (Neighbours& o : outer) {
    if (o.list == list && (list != name_list || (o.element.name == element.name && o.element.ns == element.ns))) {
      return o;
    }
  }
  outer.push_back({list, element, none, none, none});
  return outer.back();
}

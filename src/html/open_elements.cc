#include "open_elements.h"

#include <algorithm>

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
    case any_element: return current();
    case html_element: return last_of_list(0);
    case special: return last_of_list(1);
    case special_but_address_div_p: return last_of_list(2);
    case scope_boundary: return last_of_list(3);
    case select_scope_boundary: return last_of_list(4);
    case list_item_scope_boundary: return max(topmost(scope_boundary), topmost_of_names({ol, ul}));
    case button_scope_boundary: return max(topmost(scope_boundary), topmost_named(button));
    case table_scope_boundary: return topmost_of_names({html, table, template_});
    case resets_insertion_mode:
      return max(select_resets_ ? topmost_named(select) : none,
                 topmost_of_names({td, th, tr, tbody, thead, tfoot, caption, colgroup, table, template_, head, body,
                                   frameset, html}));
  }
  return none;
}

OpenElements::Slot OpenElements::slot_of(std::uint32_t id) const {
  const Slot* slot = tracked_.find(id);
  return slot == nullptr ? none : *slot;
}

void OpenElements::renumber(Slot slot, std::uint32_t id) {
  OpenElement& element = stack_[slot].element;
  if (element.tracked) {
    tracked_.erase(element.id);
    tracked_[id] = slot;
  }
  element.id = id;
}

OpenElements::Slot OpenElements::push(OpenElement element) {
  element.categories = categories_of(static_cast<Name>(element.name), element.ns, select_resets_);
  const Slot slot = static_cast<Slot>(stack_.size());
  ++pushed_;
  if (slot >= category_lists_[0].size()) grow_category_lists();
  const unsigned lists = lists_of(element);
  for (int list = 0; list < category_list_count; ++list) {
    category_lists_[list][category_sizes_[list]] = slot;
    category_sizes_[list] += (lists >> list) & 1u;
  }
  const std::size_t key = key_of(element);
  if (key >= topmost_by_name_.size()) topmost_by_name_.resize(key + 1, none);
  const Slot below = topmost_by_name_[key];
  if (below != none) stack_[below].above_same_name = slot;
  topmost_by_name_[key] = slot;
  stack_.push_back({element, below, none});
  if (element.tracked) tracked_[element.id] = slot;
  foreign_or_counted_ += is_foreign_or_counted(element);
  counted_by_attribute_ += element.counted;
  return slot;
}

void OpenElements::pop() {
  const Entry& entry = stack_.back();
  const OpenElement& element = entry.element;
  const unsigned lists = lists_of(element);
  for (int list = 0; list < category_list_count; ++list) category_sizes_[list] -= (lists >> list) & 1u;
  topmost_by_name_[key_of(element)] = entry.below_same_name;
  if (entry.below_same_name != none) stack_[entry.below_same_name].above_same_name = none;
  if (element.tracked) tracked_.erase(element.id);
  foreign_or_counted_ -= is_foreign_or_counted(element);
  counted_by_attribute_ -= element.counted;
  stack_.pop_back();
}

// Room for twice the elements, for every list, once the stack outgrows them.
void OpenElements::grow_category_lists() {
  const std::size_t room = std::max<std::size_t>(64, category_lists_[0].size() * 2);
  for (std::vector<Slot>& entries : category_lists_) entries.resize(room, none);
}

// The elements above slot come off and go back on, a step lower: the cost
// is what moves.
void OpenElements::remove(Slot slot) {
  mark_for_removal(slot);
  remove_marked();
}

std::size_t OpenElements::remove_marked() {
  if (marked_.empty()) return 0;
  std::sort(marked_.begin(), marked_.end());
  const Slot lowest = marked_.front();
  std::vector<OpenElement> kept;
  std::size_t next = 0;
  for (Slot slot = lowest; slot < stack_.size(); ++slot) {
    if (next < marked_.size() && marked_[next] == slot) {
      ++next;
    } else {
      kept.push_back(stack_[slot].element);
    }
  }
  pop_through(lowest);
  for (const OpenElement& element : kept) push(element);
  const std::size_t removed = marked_.size();
  marked_.clear();
  return removed;
}

// The elements from slot to target take one step down, each into the slot
// below it, and the new element takes target's slot.  Every list keeps
// its elements' order and has as many of them within the range as
// before, so its entries there are written again in place.
OpenElements::Slot OpenElements::move_above(Slot slot, Slot target, std::uint32_t id) {
  Entry moved = stack_[slot];
  if (moved.element.tracked) tracked_.erase(moved.element.id);
  moved.element.id = id;
  std::copy(stack_.begin() + slot + 1, stack_.begin() + target + 1, stack_.begin() + slot);
  stack_[target] = moved;
  for (Slot s = slot; s <= target; ++s) {
    if (stack_[s].element.tracked) tracked_[stack_[s].element.id] = s;
  }
  rewrite_lists(slot, target);
  return target;
}

// Writes the slots from..to onto the category lists their elements are
// on, where the list's entries for that range stand, and links each name's
// elements there again.  A move's range holds a few elements (the adoption
// agency leaves at most three between its two).
void OpenElements::rewrite_lists(Slot from, Slot to) {
  for (int list = 0; list < category_list_count; ++list) {
    std::vector<Slot>& entries = category_lists_[list];
    auto entry = std::lower_bound(entries.begin(), entries.begin() + category_sizes_[list], from);
    for (Slot s = from; s <= to; ++s) {
      if ((lists_of(stack_[s].element) >> list) & 1u) *entry++ = s;
    }
  }
  for (Slot s = from; s <= to; ++s) {
    bool seen = false;
    for (Slot earlier = from; earlier < s && !seen; ++earlier) seen = key_of(at(earlier)) == key_of(at(s));
    if (!seen) relink_name(s, from, to);
  }
}

// Links the elements from..to of first's name, first the lowest, in the
// order they stand now.  Their links are still those from before the move,
// and they were a run of their name's elements: the one whose link below
// leaves the range names the element below the run, and the one whose link
// above leaves it the element above.
void OpenElements::relink_name(Slot first, Slot from, Slot to) {
  const std::size_t key = key_of(at(first));
  const auto outside = [from, to](Slot s) { return s == none || s < from || s > to; };
  Slot below = none, above = none;
  for (Slot s = first; s <= to; ++s) {
    if (key_of(at(s)) != key) continue;
    if (outside(stack_[s].below_same_name)) below = stack_[s].below_same_name;
    if (outside(stack_[s].above_same_name)) above = stack_[s].above_same_name;
  }
  Slot previous = below;
  for (Slot s = first; s <= to; ++s) {
    if (key_of(at(s)) != key) continue;
    stack_[s].below_same_name = previous;
    if (previous != none) stack_[previous].above_same_name = s;
    previous = s;
  }
  stack_[previous].above_same_name = above;
  if (above != none) {
    stack_[above].below_same_name = previous;
  } else {
    topmost_by_name_[key] = previous;
  }
}

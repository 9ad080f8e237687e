#include "open_elements.h"

#include <bit>
#include <utility>

int OpenElements::bit_index(Category category) {
  return std::countr_zero(static_cast<unsigned>(category));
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
  const auto found = tracked_.find(id);
  return found == tracked_.end() ? none : found->second;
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
  for (int list = 0; list < list_count; ++list) {
    entry.prev[list] = entry.next[list] = none;
    if (!on_list(list, entry.element)) continue;
    Slot& top = head(list, entry.element);
    entry.prev[list] = top;
    if (top != none) slots_[top].next[list] = slot;
    top = slot;
  }
}

void OpenElements::unlink(Slot slot) {
  Entry& entry = slots_[slot];
  for (int list = 0; list < list_count; ++list) {
    if (!on_list(list, entry.element)) continue;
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
  element.categories = categories_of(static_cast<Name>(element.name), element.ns, select_resets_);
  const Slot slot = static_cast<Slot>(slots_.size());
  slots_.push_back(Entry{element, true, {}, {}});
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

// Drops the removed elements from the top of the slots, and all of them
// once they outnumber the open ones, so that memory follows the stack.
void OpenElements::trim() {
  while (!slots_.empty() && !slots_.back().live) slots_.pop_back();
  if (slots_.size() - live_ > live_ + 1024) compact();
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
// The elements of each list keep their order among themselves, and so each
// list is the same but for the slots within the range, which are relinked
// between the list's neighbours outside it.
OpenElements::Slot OpenElements::move_above(Slot slot, Slot target, std::uint32_t id) {
  std::vector<Slot> range;
  for (Slot s = target; s != none && s >= slot; s = below(s)) range.insert(range.begin(), s);
  struct Outer {
    int list;
    OpenElement element;  // whose name, for the name list
    Slot before, after, last;
  };
  std::vector<Outer> outer;
  auto record = [&](int list, const OpenElement& element) -> Outer& {
    for (Outer& o : outer) {
      if (o.list == list && (list != name_list || (o.element.name == element.name && o.element.ns == element.ns))) {
        return o;
      }
    }
    outer.push_back({list, element, none, none, none});
    return outer.back();
  };
  std::vector<OpenElement> moved;
  for (Slot s : range) {
    moved.push_back(slots_[s].element);
    const Entry& entry = slots_[s];
    for (int list = 0; list < list_count; ++list) {
      if (!on_list(list, entry.element)) continue;
      Outer& o = record(list, entry.element);
      if (o.last == none) o.before = entry.prev[list];
      o.after = entry.next[list];
      o.last = s;
    }
  }
  for (Outer& o : outer) o.last = o.before;
  OpenElement formatting = moved.front();
  formatting.id = id;
  moved.erase(moved.begin());
  moved.push_back(formatting);
  if (slots_[slot].element.tracked) tracked_.erase(slots_[slot].element.id);
  for (std::size_t i = 0; i < range.size(); ++i) {
    Entry& entry = slots_[range[i]];
    entry.element = moved[i];
    if (entry.element.tracked) tracked_[entry.element.id] = range[i];
    for (int list = 0; list < list_count; ++list) {
      entry.prev[list] = entry.next[list] = none;
      if (!on_list(list, entry.element)) continue;
      Outer& o = record(list, entry.element);
      entry.prev[list] = o.last;
      if (o.last != none) slots_[o.last].next[list] = range[i];
      o.last = range[i];
    }
  }
  for (const Outer& o : outer) {
    slots_[o.last].next[o.list] = o.after;
    if (o.after != none) {
      slots_[o.after].prev[o.list] = o.last;
    } else {
      head(o.list, o.element) = o.last;
    }
  }
  return target;
}

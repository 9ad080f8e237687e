#include "open_elements.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr Category categories[] = {any_element,        html_element,          special,
                                   special_but_address_div_p, scope_boundary, list_item_scope_boundary,
                                   button_scope_boundary,     table_scope_boundary, select_scope_boundary,
                                   resets_insertion_mode};

// Whether the element bounds the category's scope, or is of the category:
// the list item scope is the scope and ol and ul, the button scope the
// scope and button.
bool bounds(const OpenElement& e, Category category) {
  const bool html = e.ns == Namespace::html;
  if (category == list_item_scope_boundary) {
    return (e.categories & scope_boundary) || (html && (e.is(Name::ol) || e.is(Name::ul)));
  }
  if (category == button_scope_boundary) return (e.categories & scope_boundary) || (html && e.is(Name::button));
  return e.categories & category;
}

// Pushes, pops, removals from the middle and the adoption agency's moves,
// at random, against a plain vector: the topmost element of each name and
// of each category, and the order of the stack, stay the vector's.
TEST(OpenElements, TopmostOfEachListAfterMovesAndRemovals) {
  const Name names[] = {Name::div, Name::b,  Name::p,  Name::table,  Name::td,
                        Name::option, Name::li, Name::i, Name::ul, Name::button};
  std::mt19937 random(12);
  OpenElements stack(false);
  std::vector<OpenElement> model;
  std::uint32_t id = 1;
  for (int step = 0; step < 20000; ++step) {
    const unsigned action = random() % 11;
    if (action < 5 || model.size() < 3) {
      const Name name = names[random() % std::size(names)];
      const OpenElement element{static_cast<std::uint32_t>(name), random() % 5 ? Namespace::html : Namespace::svg,
                                false, id++, true};
      stack.push(element);
      model.push_back(element);
      model.back().categories = categories_of(name, element.ns, false);
    } else if (action < 7) {
      stack.pop();
      model.pop_back();
    } else if (action < 8) {
      const std::size_t k = random() % model.size();
      stack.remove(stack.slot_of(model[k].id));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
    } else if (action < 9) {
      // Several leave at once, marked from the top down, as the adoption
      // agency's inner loop takes them.
      const std::size_t count = 1 + random() % std::min<std::size_t>(3, model.size() - 1);
      std::size_t k = model.size();
      for (std::size_t n = 0; n < count; ++n) {
        k = random() % k;
        stack.mark_for_removal(stack.slot_of(model[k].id));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
        if (k == 0) break;
      }
      stack.remove_marked();
    } else {
      // Moves an element a few places up, as the adoption agency does.
      const std::size_t from = random() % (model.size() - 1);
      const std::size_t to = std::min(model.size() - 1, from + 1 + random() % 3);
      OpenElement moved = model[from];
      moved.id = id++;
      stack.move_above(stack.slot_of(model[from].id), stack.slot_of(model[to].id), moved.id);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(to) + 1, moved);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
    }
    ASSERT_EQ(stack.size(), model.size());
    std::size_t k = model.size();
    for (OpenElements::Slot s = stack.current(); s != OpenElements::none; s = stack.below(s)) {
      ASSERT_GT(k, 0u);
      ASSERT_EQ(stack.at(s).id, model[--k].id) << step;
    }
    ASSERT_EQ(k, 0u);
    for (Name name : names) {
      for (Namespace ns : {Namespace::html, Namespace::svg}) {
        const OpenElements::Slot top = stack.topmost_named(name, ns);
        std::uint32_t expected = 0;
        for (const OpenElement& e : model) {
          if (e.is(name, ns)) expected = e.id;
        }
        ASSERT_EQ(top == OpenElements::none ? 0 : stack.at(top).id, expected) << step;
      }
    }
    for (Category category : categories) {
      const OpenElements::Slot top = stack.topmost(category);
      std::uint32_t expected = 0;
      for (const OpenElement& e : model) {
        if (bounds(e, category)) expected = e.id;
      }
      ASSERT_EQ(top == OpenElements::none ? 0 : stack.at(top).id, expected) << step;
    }
  }
}

}  // namespace

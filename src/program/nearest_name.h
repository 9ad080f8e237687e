// The name that a mistyped one was most likely meant to be, for a
// "did you mean" after an unknown option.
#ifndef VEILMARK_PAGE_NEAREST_NAME_H_
#define VEILMARK_PAGE_NEAREST_NAME_H_

#include <cstddef>
#include <string_view>
#include <vector>

// The optimal string alignment distance: how many letters inserted,
// deleted, replaced, or two beside each other swapped, make a into b
// ("exlude" is 1 from "exclude", "chekc" 1 from "check").
std::size_t edit_distance(std::string_view a, std::string_view b);

// The one of names nearest to typed, empty when none is near or two are
// as near.  Near is 2 edits from the whole name (1 for a typed word of 4
// letters or fewer, where 2 would take "--json" for "--jobs"), or 1 from a
// beginning of it of 4 letters or more, since a beginning is as good as the
// whole name on the command line ("--refrences" is 1 from
// "--references", a beginning of "--references-only").
std::string_view nearest_name(std::string_view typed, const std::vector<std::string_view>& names);

#endif  // VEILMARK_PAGE_NEAREST_NAME_H_

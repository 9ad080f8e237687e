#include "glob.h"

#include <algorithm>

#include "core/utf8.h"

namespace {

// The characters of text, a byte that is no UTF-8 taken as itself.
std::u32string characters(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = utf8_at(text, at);
    if (character.length == 0) {
      out += static_cast<char32_t>(static_cast<unsigned char>(text[at++]));
    } else {
      out += character.code_point;
      at += character.length;
    }
  }
  return out;
}

std::vector<std::u32string> split(std::u32string_view text) {
  std::vector<std::u32string> parts(1);
  for (char32_t c : text) {
    if (c == U'/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The greedy matching of a sequence against items of which a "run" takes
// any number, the others one each: on a mismatch, the last run takes one
// more and the matching goes on from there.  Earlier runs need never take
// more: whatever the last one cannot reach, they cannot either.
template <typename Items, typename Sequence, typename IsRun, typename MatchesOne>
bool match_greedily(const Items& items, const Sequence& sequence, IsRun is_run, MatchesOne matches_one) {
  std::size_t p = 0, t = 0, run = items.size(), resume = 0;
  while (t < sequence.size()) {
    if (p < items.size() && is_run(items[p])) {
      run = p++;
      resume = t;
    } else if (p < items.size() && matches_one(items[p], sequence[t])) {
      ++p;
      ++t;
    } else if (run != items.size()) {
      p = run + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < items.size() && is_run(items[p])) ++p;
  return p == items.size();
}

}  // namespace

// The class that starts at part[*i], its "[", into the atom; *i then at its
// "]".  A "]" first is one of the class, and "-" first or last itself.
bool Glob::read_class(std::u32string_view part, std::size_t* i, Atom* atom) {
  atom->kind = Atom::character_class;
  std::size_t j = *i + 1;
  if (j < part.size() && (part[j] == U'!' || part[j] == U'^')) {
    atom->negated = true;
    ++j;
  }
  for (bool first = true; j < part.size() && (first || part[j] != U']'); first = false) {
    if (part[j] == U'\\' && j + 1 < part.size()) ++j;
    char32_t low = part[j++], high = low;
    if (j + 1 < part.size() && part[j] == U'-' && part[j + 1] != U']') {
      high = part[j + 1] == U'\\' && j + 2 < part.size() ? part[j + 2] : part[j + 1];
      j += part[j + 1] == U'\\' ? 3 : 2;
    }
    atom->ranges.emplace_back(low, high);
  }
  *i = j;
  return j < part.size();
}

bool Glob::parse(std::string_view pattern, Glob* glob, std::string* error) {
  *glob = Glob();
  if (pattern.empty()) {
    *error = "an empty pattern";
    return false;
  }
  for (const std::u32string& part : split(characters(pattern))) {
    Segment segment;
    segment.any_folders = part == U"**";
    for (std::size_t i = 0; i < part.size() && !segment.any_folders; ++i) {
      Atom atom;
      const char32_t c = part[i];
      if (c == U'*') {
        atom.kind = Atom::any_run;
        while (i + 1 < part.size() && part[i + 1] == U'*') ++i;
      } else if (c == U'?') {
        atom.kind = Atom::any_character;
      } else if (c == U'\\') {
        if (++i == part.size()) {
          *error = "a '\\' at the end";
          return false;
        }
        atom.c = part[i];
      } else if (c == U'[') {
        if (!read_class(part, &i, &atom)) {
          *error = "a '[' that is not closed";
          return false;
        }
      } else {
        atom.c = c;
      }
      segment.atoms.push_back(std::move(atom));
    }
    glob->segments_.push_back(std::move(segment));
  }
  return true;
}

bool Glob::matches(std::string_view path) const {
  const auto atom_matches = [](const Atom& atom, char32_t c) {
    switch (atom.kind) {
      case Atom::character: return atom.c == c;
      case Atom::any_character: return true;
      case Atom::any_run: return false;
      case Atom::character_class: {
        const bool in = std::any_of(atom.ranges.begin(), atom.ranges.end(),
                                    [c](const auto& range) { return range.first <= c && c <= range.second; });
        return in != atom.negated;
      }
    }
    return false;
  };
  const auto segment_matches = [&](const Segment& segment, const std::u32string& name) {
    return match_greedily(
        segment.atoms, name, [](const Atom& atom) { return atom.kind == Atom::any_run; }, atom_matches);
  };
  return match_greedily(
      segments_, split(characters(path)), [](const Segment& segment) { return segment.any_folders; },
      segment_matches);
}

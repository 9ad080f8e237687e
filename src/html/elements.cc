#include "elements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <initializer_list>
#include <string_view>

namespace {

constexpr bool is_one_of(Name name, std::initializer_list<Name> names) {
  for (Name candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// 13.1.2 "Elements": the special category.
bool is_special_html(Name name) {
  using enum Name;
  return is_one_of(name, {address, applet, area, article, aside, base, basefont, bgsound, blockquote, body, br,
                          button, caption, center, col, colgroup, dd, details, dir, div, dl, dt, embed, fieldset,
                          figcaption, figure, footer, form, frame, frameset, h1, h2, h3, h4, h5, h6, head, header,
                          hgroup, hr, html, iframe, img, input, keygen, li, link, listing, main, marquee, menu, meta,
                          nav, noembed, noframes, noscript, object, ol, p, param, plaintext, pre, script, search,
                          section, select, source, style, summary, table, tbody, td, template_, textarea, tfoot, th,
                          thead, title, tr, track, ul, wbr, xmp});
}

bool is_html_scope_boundary(Name name) {
  using enum Name;
  return is_one_of(name, {applet, caption, html, table, td, th, marquee, object, template_});
}

}  // namespace

namespace {

constexpr std::string_view name_texts[] = {
#define VEILMARK_ELEMENT_TEXT(id, text) text,
    VEILMARK_ELEMENT_NAMES(VEILMARK_ELEMENT_TEXT)
#undef VEILMARK_ELEMENT_TEXT
};

// Every start and end tag is looked up, so a name is read as words, not
// compared a byte at a time: the longest the rules know has 14 bytes, and
// a name is its length and two words, the first and the last eight bytes
// (overlapping), or for a short one its bytes in the first word alone.
// The table is open addressed by a hash of the first word and the length.
struct NameKey {
  std::uint64_t first = 0, last = 0;
  std::size_t size = 0;
  constexpr bool operator==(const NameKey&) const = default;
};

template <std::size_t n>
constexpr std::uint64_t load(const char* bytes) {
  if (std::is_constant_evaluated()) {
    std::array<char, n> copy{};
    for (std::size_t i = 0; i < n; ++i) copy[i] = bytes[i];
    if constexpr (n == 8) return std::bit_cast<std::uint64_t>(copy);
    else if constexpr (n == 4) return std::bit_cast<std::uint32_t>(copy);
    else return static_cast<unsigned char>(copy[0]);
  }
  std::conditional_t<n == 8, std::uint64_t, std::conditional_t<n == 4, std::uint32_t, std::uint8_t>> word;
  std::memcpy(&word, bytes, n);
  return word;
}

// A name of 4 to 8 bytes is two overlapping loads of four; of 1 to 3, its
// first, middle and last byte.  "abcde": "abcd" | "bcde" one byte up.
constexpr NameKey key_of(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  NameKey key;
  key.size = n;
  if (n > 8) {
    key.first = load<8>(p);
    key.last = load<8>(p + n - 8);
  } else if (n >= 4) {
    key.first = load<4>(p) | load<4>(p + n - 4) << (8 * (n - 4));
  } else {
    key.first = load<1>(p) | load<1>(p + n / 2) << (8 * (n / 2)) | load<1>(p + n - 1) << (8 * (n - 1));
  }
  return key;
}

constexpr std::size_t table_size = 512;

constexpr std::size_t slot_for(const NameKey& key) {
  return static_cast<std::size_t>(((key.first ^ key.size) * 0x9e3779b97f4a7c15u) >> 55) & (table_size - 1);
}

struct NameTable {
  struct Entry {
    NameKey key;
    Name name = Name::count;
  };
  Entry entries[table_size];
  constexpr NameTable() {
    for (std::size_t i = 0; i < std::size(name_texts); ++i) {
      const NameKey key = key_of(name_texts[i]);
      std::size_t slot = slot_for(key);
      while (entries[slot].name != Name::count) slot = (slot + 1) % table_size;
      entries[slot] = {key, static_cast<Name>(i)};
    }
  }
};

constexpr NameTable name_table;

}  // namespace

Name known_name(std::string_view lower_name) {
  if (lower_name.empty() || lower_name.size() > 14) return Name::count;
  const NameKey key = key_of(lower_name);
  for (std::size_t slot = slot_for(key);; slot = (slot + 1) % table_size) {
    const NameTable::Entry& entry = name_table.entries[slot];
    if (entry.name == Name::count || entry.key == key) return entry.name;
  }
}

std::string_view name_text(Name name) {
  return name_texts[static_cast<std::size_t>(name)];
}

bool is_mathml_text_integration_point(Name name, Namespace ns) {
  using enum Name;
  return ns == Namespace::mathml && is_one_of(name, {mi, mo, mn, ms, mtext});
}

bool is_svg_html_integration_point(Name name, Namespace ns) {
  using enum Name;
  return ns == Namespace::svg && is_one_of(name, {foreignobject, desc, title});
}

static std::uint16_t compute_categories(Name name, Namespace ns, bool select_resets);

std::uint16_t categories_of(Name name, Namespace ns, bool select_resets) {
  // A table for the names the rules know, in each namespace and reading.
  struct Table {
    std::uint16_t categories[static_cast<std::size_t>(Name::count) + 1][3][2];
    Table() {
      for (std::size_t n = 0; n <= static_cast<std::size_t>(Name::count); ++n) {
        for (int s = 0; s < 3; ++s) {
          for (int r = 0; r < 2; ++r) {
            categories[n][s][r] = compute_categories(static_cast<Name>(n), static_cast<Namespace>(s), r == 1);
          }
        }
      }
    }
  };
  static const Table table;
  const std::size_t n = std::min(static_cast<std::size_t>(name), static_cast<std::size_t>(Name::count));
  return table.categories[n][static_cast<int>(ns)][select_resets ? 1 : 0];
}

static std::uint16_t compute_categories(Name name, Namespace ns, bool select_resets) {
  using enum Name;
  std::uint16_t categories = any_element;
  const bool is_html = ns == Namespace::html;
  // The MathML and SVG elements that bound a scope are the integration
  // points (annotation-xml whatever its encoding), and they are special.
  const bool foreign_boundary = is_mathml_text_integration_point(name, ns) ||
                                is_svg_html_integration_point(name, ns) ||
                                (ns == Namespace::mathml && name == annotation_xml);
  if (is_html) categories |= html_element;
  if ((is_html && is_special_html(name)) || foreign_boundary) {
    categories |= special;
    if (!(is_html && is_one_of(name, {address, div, p}))) categories |= special_but_address_div_p;
  }
  // Under the select rules of 2025 a select bounds every scope but the
  // table's, as Chromium has it: "<div><select></div>" leaves the div open.
  if ((is_html && is_html_scope_boundary(name)) || foreign_boundary || (is_html && !select_resets && name == select)) {
    categories |= scope_boundary;
  }
  if (is_html && is_one_of(name, {html, table, template_})) categories |= table_scope_boundary;
  if (!(is_html && is_one_of(name, {optgroup, option}))) categories |= select_scope_boundary;
  if (is_html && (is_one_of(name, {td, th, tr, tbody, thead, tfoot, caption, colgroup, table, template_, head, body,
                                frameset, html}) ||
               (select_resets && name == select))) {
    categories |= resets_insertion_mode;
  }
  return categories;
}

static constexpr bool is_formatting_element_by_list(Name name) {
  using enum Name;
  return is_one_of(name, {a, b, big, code, em, font, i, nobr, s, small, strike, strong, tt, u});
}

static constexpr bool breaks_out_of_foreign_content_by_list(Name name) {
  using enum Name;
  return is_one_of(name, {b,  big, blockquote, body, br, center, code, dd, div, dl, dt, em, embed, h1, h2, h3, h4,
                          h5, h6, head, hr, i, img, li, listing, menu, meta, nobr, ol, p, pre, ruby, s, small, span,
                          strong, strike, sub, sup, table, tt, u, ul, var});
}

static constexpr bool has_implied_end_tag_by_list(Name name) {
  using enum Name;
  return is_one_of(name, {dd, dt, li, optgroup, option, p, rb, rp, rt, rtc});
}

static constexpr bool has_implied_end_tag_thoroughly_by_list(Name name) {
  using enum Name;
  return has_implied_end_tag_by_list(name) || is_one_of(name, {caption, colgroup, tbody, td, tfoot, th, thead, tr});
}

namespace {

// The four lists above as bits by name, for the tags that ask them each time.
enum NameFlag : std::uint8_t { formatting = 1, breakout = 2, implied = 4, implied_thoroughly = 8 };

struct FlagTable {
  std::uint8_t flags[static_cast<std::size_t>(Name::count) + 1] = {};
  constexpr FlagTable() {
    for (std::size_t n = 0; n < static_cast<std::size_t>(Name::count); ++n) {
      const Name name = static_cast<Name>(n);
      flags[n] = static_cast<std::uint8_t>((is_formatting_element_by_list(name) ? formatting : 0) |
                                           (breaks_out_of_foreign_content_by_list(name) ? breakout : 0) |
                                           (has_implied_end_tag_by_list(name) ? implied : 0) |
                                           (has_implied_end_tag_thoroughly_by_list(name) ? implied_thoroughly : 0));
    }
  }
};

constexpr FlagTable flag_table;

std::uint8_t flags_of(Name name) {
  return flag_table.flags[std::min(static_cast<std::size_t>(name), static_cast<std::size_t>(Name::count))];
}

}  // namespace

bool is_formatting_element(Name name) {
  return flags_of(name) & formatting;
}

bool breaks_out_of_foreign_content(Name name) {
  return flags_of(name) & breakout;
}

bool has_implied_end_tag(Name name) {
  return flags_of(name) & implied;
}

bool has_implied_end_tag_thoroughly(Name name) {
  return flags_of(name) & implied_thoroughly;
}

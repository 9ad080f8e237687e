#include "tree_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "core/ascii.h"
#include "references.h"

namespace {

using enum Name;
using Mode = TreeBuilder::Mode;

// A loop the compiler unrolls into comparisons, where std::find over the
// list was a call for each tag.
constexpr bool is_one_of(Name name, std::initializer_list<Name> names) {
  for (const Name candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

std::size_t leading_whitespace(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_ascii_whitespace(text[n])) ++n;
  return n;
}

// Characters other than white space and NUL, which most modes drop.
bool has_text(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return !is_ascii_whitespace(c) && c != '\0'; });
}

// A hash of bytes a word at a time, for digest_attributes: most formatting
// elements are links, and their href values are long.
std::uint64_t hash_of(std::string_view bytes) {
  std::uint64_t hash = 0x9e3779b97f4a7c15u ^ bytes.size();
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xff51afd7ed558ccdu;
    hash ^= hash >> 32;
  };
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    mix(word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  mix(tail);
  return hash;
}

// The rules compare ASCII alone and ask only whether a character is ASCII
// white space, so the page's bytes beyond ASCII need not be read.
std::string decoded_value(std::string_view value) {
  if (value.find('&') == std::string_view::npos) return std::string(value);
  return decode_references(value, true, ByteEncoding::unread).text;
}

}  // namespace

TreeBuilder::TreeBuilder(const ParserSettings& settings)
    : scripting_(settings.scripting),
      runs_of_formatting_elements_(settings.runs_of_formatting_elements),
      departures_(settings.departures),
      counted_attributes_(settings.counted_attributes),
      open_(follows_select_rules_before_2025()) {
  // The counted names are the first that other_name_number numbers.  A
  // name the rules know gets a number too, which no element ever has, as
  // intern gives its elements the rules' own; known_name is not asked here,
  // so that its one caller, intern, has it inlined.
  first_counted_ = static_cast<std::uint32_t>(Name::count) + 1;
  for (const std::string_view name : settings.counted_elements) other_name_number(name);
  counted_count_ = static_cast<std::uint32_t>(other_names_.size());
  open_.count_names(first_counted_, counted_count_);
  for (const CountedAttribute& counted : counted_attributes_) {
    if (counted.name.size() < 64) counted_name_sizes_ |= std::uint64_t{1} << counted.name.size();
  }
}

TreeBuilder::Tag TreeBuilder::intern(std::string_view name, bool start, const TagToken* token) {
  const Name known = known_name(name);
  const std::uint32_t number = known == Name::count ? other_name_number(name) : static_cast<std::uint32_t>(known);
  return Tag{known, number, start, token != nullptr && token->self_closing, token};
}

// Kept out of intern's way: most tags have names the rules know.
[[gnu::noinline]] std::uint32_t TreeBuilder::other_name_number(std::string_view name) {
  const auto found = other_names_.find(name);
  if (found != other_names_.end()) return found->second;
  const std::uint32_t number = static_cast<std::uint32_t>(Name::count) + 1 + static_cast<std::uint32_t>(other_names_.size());
  other_names_.emplace(std::string(name), number);
  return number;
}

TreeBuilder::Tag TreeBuilder::implied(Name name, bool start) const {
  return Tag{name, static_cast<std::uint32_t>(name), start, false, nullptr};
}

NextState TreeBuilder::take_next_state() {
  const NextState next = next_state_;
  next_state_ = NextState{};
  return next;
}

NextState TreeBuilder::start_tag(const TagToken& token) {
  process(intern(token.name, true, &token));
  return take_next_state();
}

void TreeBuilder::end_tag(std::string_view name) {
  process(intern(name, false, nullptr));
  next_state_ = NextState{};
}

void TreeBuilder::comment() {
  if (mode_ == Mode::in_table_text) in_table_text_flush();
}

void TreeBuilder::doctype(std::string_view name) {
  if (mode_ == Mode::in_table_text) in_table_text_flush();
  if (mode_ != Mode::initial) return;
  // 13.2.6.4.1: a doctype named html sets no-quirks mode (the public and
  // system identifiers that make one quirky are left out).
  quirks_ = !equals_ignoring_case(name, "html");
  mode_ = Mode::before_html;
}

// 13.2.6 "Tree construction": the dispatcher.
bool TreeBuilder::uses_foreign_rules(const Tag& tag) const {
  if (open_.foreign_or_counted_count() == 0) return false;
  const OpenElement& node = open_.at(open_.current());
  if (node.ns == Namespace::html) return false;
  if (is_mathml_text_integration_point(static_cast<Name>(node.name), node.ns) && tag.start &&
      tag.name != mglyph && tag.name != malignmark) {
    return false;
  }
  if (node.is(annotation_xml, Namespace::mathml) && tag.start && tag.name == svg) return false;
  if (node.html_integration_point && tag.start) return false;
  return true;
}

bool TreeBuilder::in_foreign_content() const {
  return !open_.empty() && open_.at(open_.current()).ns != Namespace::html;
}

void TreeBuilder::process(const Tag& tag) {
  if (mode_ == Mode::in_table_text) in_table_text_flush();
  if (uses_foreign_rules(tag) && foreign_content(tag) == Step::done) return;
  while (in_mode(mode_, tag) == Step::reprocess) {
  }
}

TreeBuilder::Step TreeBuilder::in_mode(Mode mode, const Tag& tag) {
  switch (mode) {
    case Mode::initial: return initial(tag);
    case Mode::before_html: return before_html(tag);
    case Mode::before_head: return before_head(tag);
    case Mode::in_head: return in_head(tag);
    case Mode::in_head_noscript: return in_head_noscript(tag);
    case Mode::after_head: return after_head(tag);
    case Mode::in_body: return in_body(tag);
    case Mode::text: return text_mode(tag);
    case Mode::in_table: return in_table(tag);
    case Mode::in_table_text: return in_table_text_flush();
    case Mode::in_caption: return in_caption(tag);
    case Mode::in_column_group: return in_column_group(tag);
    case Mode::in_table_body: return in_table_body(tag);
    case Mode::in_row: return in_row(tag);
    case Mode::in_cell: return in_cell(tag);
    case Mode::in_select: return in_select(tag);
    case Mode::in_select_in_table: return in_select_in_table(tag);
    case Mode::in_template: return in_template(tag);
    case Mode::after_body: return after_body(tag);
    case Mode::in_frameset: return in_frameset(tag);
    case Mode::after_frameset: return after_frameset(tag);
    case Mode::after_after_body: return after_after_body(tag);
    case Mode::after_after_frameset: return after_after_frameset(tag);
  }
  return Step::done;
}

// ---- Characters ----

void TreeBuilder::characters(std::string_view text) {
  if (text.empty()) return;
  // Most text: in the body, with frameset-ok already off and no foreign
  // element open, where what follows comes to this.
  if (mode_ == Mode::in_body && !frameset_ok_ && open_.foreign_or_counted_count() == 0) {
    if (text.find_first_not_of('\0') != std::string_view::npos) reconstruct_active_formatting_elements();
    return;
  }
  // White space written as a reference ("&#32;") is white space to the
  // rules; a run is decoded only when a reference comes before anything
  // else that is not white space, and where the rules tell them apart.
  const std::size_t first = leading_whitespace(text);
  const bool body_text = (mode_ == Mode::in_body || mode_ == Mode::in_cell || mode_ == Mode::in_caption ||
                          mode_ == Mode::in_select || mode_ == Mode::in_select_in_table ||
                          mode_ == Mode::in_frameset || mode_ == Mode::after_frameset) &&
                         !frameset_ok_;
  if (first < text.size() && text[first] == '&' && !body_text) {
    const std::string decoded = decode_references(text, false, ByteEncoding::unread).text;
    characters_decoded(decoded);
    return;
  }
  characters_decoded(text);
}

void TreeBuilder::characters_decoded(std::string_view text) {
  if (!open_.empty()) {
    const OpenElement& node = open_.at(open_.current());
    const bool text_integration_point = is_mathml_text_integration_point(static_cast<Name>(node.name), node.ns);
    if (node.ns != Namespace::html && !text_integration_point && !node.html_integration_point) {
      // 13.2.6.5: foreign content takes characters as they are.
      if (frameset_ok_ && has_text(text)) set_frameset_not_ok();
      return;
    }
  }
  while (!text.empty()) text.remove_prefix(characters_in(mode_, text));
}

void TreeBuilder::in_body_characters(std::string_view text) {
  if (text.find_first_not_of('\0') == std::string_view::npos) return;
  reconstruct_active_formatting_elements();
  if (frameset_ok_ && has_text(text)) set_frameset_not_ok();
}

// The characters of text that mode takes, from the first; fewer than all
// when it switches to a mode that takes the rest.
std::size_t TreeBuilder::characters_in(Mode mode, std::string_view text) {
  const std::size_t space = leading_whitespace(text);
  switch (mode) {
    case Mode::in_body:
    case Mode::in_caption:
    case Mode::in_cell:
    case Mode::in_template:
      in_body_characters(text);
      return text.size();
    case Mode::in_table:
    case Mode::in_table_body:
    case Mode::in_row:
      if (current_is_any({table, tbody, template_, tfoot, thead, tr})) {
        original_mode_ = mode_;
        table_text_has_non_whitespace_ = false;
        mode_ = Mode::in_table_text;
        return 0;
      }
      in_body_characters(text);  // foster parented
      return text.size();
    case Mode::in_table_text:
      if (!table_text_has_non_whitespace_ && has_text(text)) table_text_has_non_whitespace_ = true;
      return text.size();
    case Mode::in_column_group:
      if (space < text.size() && current_is(colgroup)) {
        open_.pop();
        mode_ = Mode::in_table;
        return space;
      }
      return text.size();
    case Mode::after_body:
    case Mode::after_after_body:
      in_body_characters(text.substr(0, space));
      if (space < text.size()) mode_ = Mode::in_body;
      return space;
    case Mode::after_after_frameset:
      in_body_characters(text.substr(0, space));
      return text.size();
    case Mode::text:
    case Mode::in_select:
    case Mode::in_select_in_table:
    case Mode::in_frameset:
    case Mode::after_frameset:
      return text.size();
    default: return characters_before_body(mode, text, space);
  }
}

// The modes before the body drop white space or take it into the head;
// anything else opens what is missing up to the body.
std::size_t TreeBuilder::characters_before_body(Mode mode, std::string_view text, std::size_t space) {
  if (space == text.size()) return space;
  switch (mode) {
    case Mode::initial: mode_ = Mode::before_html; break;
    case Mode::before_html:
      insert(implied(html, true));
      mode_ = Mode::before_head;
      break;
    case Mode::before_head:
      head_id_ = open_.at(insert(implied(head, true))).id;
      mode_ = Mode::in_head;
      break;
    case Mode::in_head:
      open_.pop();
      mode_ = Mode::after_head;
      break;
    case Mode::in_head_noscript:
      open_.pop();
      mode_ = Mode::in_head;
      break;
    default:  // after head
      insert(implied(body, true));
      mode_ = Mode::in_body;
      break;
  }
  return space;
}

// 13.2.6.4.10 "in table text": what was gathered goes in at the next token
// that is not characters, foster parented if it is more than white space.
TreeBuilder::Step TreeBuilder::in_table_text_flush() {
  if (table_text_has_non_whitespace_) {
    reconstruct_active_formatting_elements();
    set_frameset_not_ok();
  }
  table_text_has_non_whitespace_ = false;
  mode_ = original_mode_;
  return Step::reprocess;
}

TextFacts TreeBuilder::foreign_text_facts() const {
  TextFacts facts;
  facts.in_frameset = in_a_frameset_mode();
  Slot script_slot = OpenElements::none, style_slot = OpenElements::none;
  for (Namespace ns : {Namespace::svg, Namespace::mathml}) {
    const Slot a = open_.topmost_named(script, ns), b = open_.topmost_named(style, ns);
    if (a != OpenElements::none && (script_slot == OpenElements::none || a > script_slot)) script_slot = a;
    if (b != OpenElements::none && (style_slot == OpenElements::none || b > style_slot)) style_slot = b;
  }
  if (script_slot != OpenElements::none || style_slot != OpenElements::none) {
    const bool script_above = style_slot == OpenElements::none ||
                              (script_slot != OpenElements::none && script_slot > style_slot);
    facts.foreign_holder = script_above ? script : style;
  }
  if (!open_.empty()) facts.current_namespace = open_.at(open_.current()).ns;
  facts.inside_math = open_.topmost_named(math, Namespace::mathml) != OpenElements::none;
  facts.inside_counted = open_.counted_by_attribute_count() != 0;
  for (std::uint32_t n = first_counted_; n < first_counted_ + counted_count_ && !facts.inside_counted; ++n) {
    facts.inside_counted = open_.topmost_named(n, Namespace::html) != OpenElements::none;
  }
  return facts;
}

// ---- The algorithms the modes share (13.2.4, 13.2.6.1) ----

TreeBuilder::Slot TreeBuilder::insert(const Tag& tag, Namespace ns) {
  OpenElement element{tag.number, ns, false, next_id_++};
  if (ns == Namespace::html) {
    element.tracked = is_formatting_element(tag.name) || tag.name == form || tag.name == head;
    element.counted = tag.counted || (!counted_attributes_.empty() && has_counted_attribute(tag));
  } else if (ns == Namespace::svg) {
    element.html_integration_point = is_svg_html_integration_point(tag.name, ns);
  } else if (tag.name == annotation_xml) {
    // 13.2.4.4's HTML integration point: the encoding, decoded, compared
    // ASCII case-insensitively.
    element.html_integration_point = attribute_is(tag, "encoding", "text/html") ||
                                     attribute_is(tag, "encoding", "application/xhtml+xml");
  }
  return open_.push(element);
}

void TreeBuilder::insert_and_pop(const Tag& tag) {
  insert(tag);
  open_.pop();
}

// Whether the first attribute of one of the counted names has its value.
// Most elements have an attribute or two, or none, and none counted.
bool TreeBuilder::has_counted_attribute(const Tag& tag) const {
  if (tag.token == nullptr) return false;
  const std::vector<Attribute>& attributes = tag.token->attributes;
  for (auto attribute = attributes.begin(); attribute != attributes.end(); ++attribute) {
    const std::size_t size = attribute->name.size();
    if (size >= 64 || !((counted_name_sizes_ >> size) & 1u)) continue;
    for (const CountedAttribute& counted : counted_attributes_) {
      if (attribute->name != counted.name) continue;
      const bool first = std::none_of(attributes.begin(), attribute, [&](const Attribute& earlier) {
        return earlier.name == counted.name;
      });
      if (first && (counted.value.empty() || decoded_value(attribute->value) == counted.value)) return true;
    }
  }
  return false;
}

// The value of the first attribute of that name; the first of two counts.
bool TreeBuilder::attribute_is(const Tag& tag, std::string_view name, std::string_view lower_value) const {
  if (tag.token == nullptr) return false;
  for (const Attribute& attribute : tag.token->attributes) {
    if (attribute.name == name) return equals_ignoring_case(decoded_value(attribute.value), lower_value);
  }
  return false;
}

bool TreeBuilder::has_attribute(const Tag& tag, std::string_view name) const {
  if (tag.token == nullptr) return false;
  return std::any_of(tag.token->attributes.begin(), tag.token->attributes.end(),
                     [name](const Attribute& attribute) { return attribute.name == name; });
}

// The attributes as the element gets them (the first of each name, values
// decoded), reduced to a number: two elements whose numbers differ are not
// alike for the Noah's Ark clause.
std::uint64_t TreeBuilder::digest_attributes(const TagToken& token) const {
  std::uint64_t digest = 1469598103934665603u;
  auto add = [&digest](std::string_view bytes) {
    digest = (digest ^ hash_of(bytes)) * 1099511628211u + bytes.size();
  };
  auto add_attribute = [&add](const Attribute& attribute) {
    add(attribute.name);
    if (attribute.value.find('&') == std::string_view::npos) {
      add(attribute.value);
    } else {
      add(decoded_value(attribute.value));
    }
  };
  if (token.attributes.size() == 1) add_attribute(token.attributes.front());
  if (token.attributes.size() <= 1) return digest;
  // By name, the first of each name: most tags have a few, on the stack.
  const Attribute* few[8];
  std::vector<const Attribute*> many;
  const Attribute** kept = few;
  if (token.attributes.size() > std::size(few)) {
    many.resize(token.attributes.size());
    kept = many.data();
  }
  std::size_t count = 0;
  for (const Attribute& attribute : token.attributes) kept[count++] = &attribute;
  // By insertion, which keeps the order of equal names and needs no
  // buffer, for the few; by merging for the many.
  const auto by_name = [](const Attribute* a, const Attribute* b) { return a->name < b->name; };
  if (count <= std::size(few)) {
    for (std::size_t i = 1; i < count; ++i) {
      for (std::size_t j = i; j > 0 && by_name(kept[j], kept[j - 1]); --j) std::swap(kept[j], kept[j - 1]);
    }
  } else {
    std::stable_sort(kept, kept + count, by_name);
  }
  count = static_cast<std::size_t>(
      std::unique(kept, kept + count, [](const Attribute* a, const Attribute* b) { return a->name == b->name; }) -
      kept);
  for (std::size_t i = 0; i < count; ++i) add_attribute(*kept[i]);
  return digest;
}

bool TreeBuilder::current_is(Name name) const {
  return !open_.empty() && open_.at(open_.current()).is(name);
}

bool TreeBuilder::current_is_any(std::initializer_list<Name> names) const {
  if (open_.empty()) return false;
  const OpenElement& node = open_.at(open_.current());
  return node.ns == Namespace::html && node.name < static_cast<std::uint32_t>(Name::count) &&
         is_one_of(static_cast<Name>(node.name), names);
}

TreeBuilder::Slot TreeBuilder::topmost_of(std::initializer_list<Name> names) const {
  Slot top = OpenElements::none;
  for (Name name : names) {
    const Slot slot = open_.topmost_named(name);
    if (slot != OpenElements::none && (top == OpenElements::none || slot > top)) top = slot;
  }
  return top;
}

bool TreeBuilder::in_scope(Name name, Category boundary) const {
  return open_.in_scope(open_.topmost_named(name), boundary);
}

bool TreeBuilder::in_scope_any(std::initializer_list<Name> names, Category boundary) const {
  return open_.in_scope(topmost_of(names), boundary);
}

void TreeBuilder::pop_until(Name name) {
  const Slot slot = open_.topmost_named(name);
  if (slot != OpenElements::none) open_.pop_through(slot);
}

void TreeBuilder::pop_until_any(std::initializer_list<Name> names) {
  const Slot slot = topmost_of(names);
  if (slot != OpenElements::none) open_.pop_through(slot);
}

bool TreeBuilder::has_template() const {
  return open_.topmost_named(template_) != OpenElements::none;
}

void TreeBuilder::generate_implied_end_tags(Name except) {
  while (!open_.empty()) {
    const OpenElement& node = open_.at(open_.current());
    if (node.ns != Namespace::html || node.name >= static_cast<std::uint32_t>(Name::count)) return;
    const Name name = static_cast<Name>(node.name);
    if (name == except || !has_implied_end_tag(name)) return;
    open_.pop();
  }
}

void TreeBuilder::generate_implied_end_tags_thoroughly() {
  while (!open_.empty()) {
    const OpenElement& node = open_.at(open_.current());
    if (node.ns != Namespace::html || node.name >= static_cast<std::uint32_t>(Name::count) ||
        !has_implied_end_tag_thoroughly(static_cast<Name>(node.name))) {
      return;
    }
    open_.pop();
  }
}

// 13.2.6.4.7 "close a p element".
void TreeBuilder::close_p_element() {
  generate_implied_end_tags(p);
  pop_until(p);
}

void TreeBuilder::close_p_if_in_button_scope() {
  if (in_scope(p, button_scope_boundary)) close_p_element();
}

// "Clear the stack back to a table (body, row) context".
void TreeBuilder::clear_stack_back_to(std::initializer_list<Name> names) {
  while (!open_.empty() && !current_is_any(names)) open_.pop();
}

void TreeBuilder::close_the_cell() {
  generate_implied_end_tags();
  pop_until_any({td, th});
  clear_active_formatting_elements_to_last_marker();
  mode_ = Mode::in_row;
}

// 13.2.4.1 "Reset the insertion mode appropriately": the topmost element
// that decides it is found at once (resets_insertion_mode).
void TreeBuilder::reset_insertion_mode() {
  const Slot slot = open_.topmost(resets_insertion_mode);
  if (slot == OpenElements::none) {
    mode_ = Mode::in_body;
    return;
  }
  const bool last = slot == 0;
  switch (static_cast<Name>(open_.at(slot).name)) {
    case Name::select: {
      const Slot table_slot = open_.topmost_named(table), template_slot = open_.topmost_named(template_);
      const bool in_table = table_slot != OpenElements::none &&
                            (template_slot == OpenElements::none || table_slot > template_slot);
      mode_ = in_table && !last ? Mode::in_select_in_table : Mode::in_select;
      return;
    }
    case td:
    case th: mode_ = last ? Mode::in_body : Mode::in_cell; return;
    case tr: mode_ = Mode::in_row; return;
    case tbody:
    case thead:
    case tfoot: mode_ = Mode::in_table_body; return;
    case caption: mode_ = Mode::in_caption; return;
    case colgroup: mode_ = Mode::in_column_group; return;
    case table: mode_ = Mode::in_table; return;
    case template_: mode_ = template_modes_.empty() ? Mode::in_body : template_modes_.back(); return;
    case head: mode_ = last ? Mode::in_body : Mode::in_head; return;
    case body: mode_ = Mode::in_body; return;
    case frameset: mode_ = Mode::in_frameset; return;
    case html: mode_ = head_id_ == 0 ? Mode::before_head : Mode::after_head; return;
    default: mode_ = Mode::in_body; return;
  }
}

void TreeBuilder::push_template_mode(Mode mode) {
  if (!template_modes_.empty()) template_modes_.pop_back();
  template_modes_.push_back(mode);
  mode_ = mode;
}

void TreeBuilder::raw_text(const Tag& tag, TokenizerState state) {
  insert(tag);
  next_state_ = NextState{state, tag.name};
  original_mode_ = mode_;
  mode_ = Mode::text;
}

// ---- The list of active formatting elements (13.2.4.3) ----

std::size_t TreeBuilder::formatting_index(std::uint32_t id) const {
  for (std::size_t i = formatting_.size(); i-- > 0;) {
    if (!formatting_[i].marker && formatting_[i].id == id) return i;
  }
  return formatting_.size();
}

// Pushes the element just inserted, after the Noah's Ark clause: of three
// alike since the last marker, the earliest leaves the list.
void TreeBuilder::insert_formatting(const Tag& tag) {
  const Slot slot = insert(tag);
  const std::uint64_t digest = tag.token != nullptr ? digest_attributes(*tag.token) : 0;
  const Formatting entry{false, open_.at(slot).counted, open_.at(slot).id, tag.number, digest};
  // Counted by kind since the last marker: the list is searched only when
  // three alike are in it, and then from its end for those three.  The
  // count is looked up once: the one that leaves is of this kind, and its
  // count stays above zero, where it is.
  std::uint32_t& alike_count = alike_[kind_of(entry)];
  if (alike_count >= 3) {
    std::size_t alike = 0, earliest = formatting_.size();
    for (std::size_t i = formatting_.size(); alike < 3 && i-- > 0 && !formatting_[i].marker;) {
      if (formatting_[i].name == tag.number && formatting_[i].attributes == digest) {
        ++alike;
        earliest = i;
      }
    }
    if (alike >= 3) erase_formatting(earliest);
  }
  formatting_.push_back(entry);
  ++alike_count;
}

// 13.2.4.3's reconstruction, with one difference: where two or more
// entries are made again, they go onto the stack as one element, a run,
// that stands for them all.  A page that closes a paragraph on each of its
// formatting elements ("<p><b id=1>x</p><p><b id=2>x</p>...") has the
// standard make every earlier one again in each paragraph, N of them in the
// Nth; kept as a run, they are made once, and a run popped leaves the list
// knowing that its entries are closed, so that the next reconstruction
// takes them in one step.  A run's elements are formatting elements, HTML,
// neither special nor a scope's boundary: to every rule that does not name
// them, the run is the same as they are.  Where a rule needs one of them as
// an element of its own (the adoption agency, an "a" or "nobr" start tag,
// the list changing among them), the run is opened first (open_run).
void TreeBuilder::reconstruct_active_formatting_elements() {
  if (formatting_.empty()) return;
  forget_popped_runs();
  const std::size_t end = formatting_.size();
  // The open runs' entries are open, and they come before any entry that
  // can be closed after them.
  const std::size_t open_end = runs_.empty() ? 0 : runs_.back().end;
  auto open = [&](std::size_t i) {
    return formatting_[i].marker || i < open_end || open_.slot_of(formatting_[i].id) != OpenElements::none;
  };
  if (open(end - 1)) return;
  std::size_t i = end, counted = 0;
  std::size_t nobrs = 0;
  while (i > 0) {
    ++entries_looked_at_;
    if (!closed_runs_.empty() && closed_runs_.back().end == i) {
      counted += closed_runs_.back().counted;
      nobrs += closed_runs_.back().nobrs;
      i = closed_runs_.back().first;
      closed_runs_.pop_back();
    } else if (!open(i - 1)) {
      --i;
      counted += formatting_[i].counted;
      nobrs += formatting_[i].name == static_cast<std::uint32_t>(nobr);
    } else {
      break;
    }
  }
  if (end - i == 1 || !runs_of_formatting_elements_) {
    for (; i < end; ++i) reconstruct_entry(i);
    return;
  }
  OpenElement run{static_cast<std::uint32_t>(Name::count), Namespace::html, false, next_id_++, true, counted != 0};
  open_.push(run);
  runs_.push_back({run.id, i, end, counted, nobrs});
}

void TreeBuilder::reconstruct_entry(std::size_t index) {
  const Formatting& entry = formatting_[index];
  const Tag tag{static_cast<Name>(std::min(entry.name, static_cast<std::uint32_t>(Name::count))), entry.name, true,
                false, nullptr, entry.counted};
  formatting_[index].id = open_.at(insert(tag)).id;
}

// Runs leave the stack only from its top (by a pop, never a removal or a
// move, as they are opened before those), so the popped ones are the last
// open; the closed ones are kept in the list's order, the last the latest,
// which is the first that reconstruction meets.
void TreeBuilder::forget_popped_runs() {
  std::size_t open = runs_.size();
  while (open > 0 && open_.slot_of(runs_[open - 1].id) == OpenElements::none) --open;
  if (open == runs_.size()) return;
  // In the list's order: those closed before may stand after these.
  const auto at = std::lower_bound(closed_runs_.begin(), closed_runs_.end(), runs_[open].first,
                                   [](const Run& run, std::size_t first) { return run.first < first; });
  closed_runs_.insert(at, runs_.begin() + static_cast<std::ptrdiff_t>(open), runs_.end());
  runs_.resize(open);
}

// The list is about to lose its entry at index, or take one in there: a
// run that holds that place is opened (a closed one forgotten), and those
// after it move with their entries.  For example, with a run of entries 2
// to 4, an entry taken in at 2 moves it to 3 to 5; one taken in at 3, or
// one at 3 leaving, opens it.
void TreeBuilder::before_list_change(std::size_t index, bool inserting) {
  forget_popped_runs();
  const auto holds = [index, inserting](const Run& run) {
    return run.first < index || (!inserting && run.first == index);
  };
  const auto move = [inserting](Run& run) {
    run.first = inserting ? run.first + 1 : run.first - 1;
    run.end = inserting ? run.end + 1 : run.end - 1;
  };
  for (std::size_t r = closed_runs_.size(); r-- > 0 && closed_runs_[r].end > index;) {
    if (holds(closed_runs_[r])) {
      closed_runs_.erase(closed_runs_.begin() + static_cast<std::ptrdiff_t>(r));
    } else {
      move(closed_runs_[r]);
    }
  }
  for (std::size_t r = runs_.size(); r-- > 0 && runs_[r].end > index;) {
    if (holds(runs_[r])) {
      open_run(r, index);
    } else {
      move(runs_[r]);
    }
  }
}

// A formatting element's end tag with no entry of its name after the
// list's last marker can still close an element of a run made before that
// marker, once the marker's own element is gone: in
// "<p><u><u><li><marquee><table><marquee></table></marquee></u>" the
// second marquee's end closed the first, whose marker stays, and the </u>
// closes the second u, made again before the first marquee.  Such runs,
// above every special element, are opened; a run is made before a marker
// once, so it is opened so once.
void TreeBuilder::open_runs_before_last_marker() {
  forget_popped_runs();
  std::size_t marker = formatting_.size();
  while (marker > 0 && !formatting_[marker - 1].marker) --marker;
  for (std::size_t r = 0; r < runs_.size() && runs_[r].first < marker;) {
    const Slot boundary = open_.topmost(special);
    if (boundary == OpenElements::none || open_.slot_of(runs_[r].id) > boundary) {
      open_run(r, runs_[r].first);
    } else {
      ++r;
    }
  }
}

// Opens the runs that hold the entry at index or come after it, so that
// the entry's element and those above it are elements of their own; the
// entries before it stay a run.
void TreeBuilder::open_runs_from(std::size_t index) {
  forget_popped_runs();
  while (!runs_.empty() && runs_.back().end > index) open_run(runs_.size() - 1, std::max(runs_.back().first, index));
}

// The run's entries from `from` on become elements of their own, each
// numbered as its entry's, and those before it stay a run; the elements
// above it come off and go back on.  The cost is what is opened and what
// stands above: "</b>" for a run's last b opens that b alone.
void TreeBuilder::open_run(std::size_t r, std::size_t from) {
  const Run run = runs_[r];
  const Slot slot = open_.slot_of(run.id);
  std::vector<OpenElement> above;
  for (Slot s = slot + 1; s <= open_.current(); ++s) above.push_back(open_.at(s));
  open_.pop_through(slot);
  Run kept = run;
  kept.end = from;
  for (std::size_t i = from; i < run.end; ++i) {
    kept.counted -= formatting_[i].counted;
    kept.nobrs -= formatting_[i].name == static_cast<std::uint32_t>(nobr);
  }
  if (from > run.first) {
    open_.push(OpenElement{static_cast<std::uint32_t>(Name::count), Namespace::html, false, run.id, true,
                           kept.counted != 0});
    runs_[r] = kept;
  } else {
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(r));
  }
  for (std::size_t i = from; i < run.end; ++i) reconstruct_entry(i);
  for (const OpenElement& element : above) open_.push(element);
}

void TreeBuilder::clear_active_formatting_elements_to_last_marker() {
  while (!formatting_.empty()) {
    const bool marker = formatting_.back().marker;
    erase_formatting(formatting_.size() - 1);
    if (marker) return;
  }
}

// An entry's kind: its name, attributes and the markers before it.
std::uint64_t TreeBuilder::kind_of(const Formatting& entry) const {
  const std::uint64_t kind = (entry.attributes * 1099511628211u + entry.name) * 31 + markers_;
  return kind == 0 || kind == ~std::uint64_t{0} ? 1 : kind;  // kinds alike by chance are told apart by the search
}

void TreeBuilder::push_marker() {
  formatting_.push_back({true, false, 0, 0, 0});
  ++markers_;
}

void TreeBuilder::add_formatting(std::size_t index, const Formatting& entry) {
  before_list_change(index, true);
  formatting_.insert(formatting_.begin() + static_cast<std::ptrdiff_t>(index), entry);
  ++alike_[kind_of(entry)];
}

// Entries leave the list from after the last marker only, but for the
// marker itself.
void TreeBuilder::erase_formatting(std::size_t index) {
  before_list_change(index, false);
  const Formatting entry = formatting_[index];
  formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(index));
  if (entry.marker) {
    --markers_;
    return;
  }
  const std::uint64_t kind = kind_of(entry);
  if (std::uint32_t* count = alike_.find(kind); count != nullptr && --*count == 0) alike_.erase(kind);
}

// 13.2.6.4.7's adoption agency algorithm, as far as it changes the stack.
void TreeBuilder::adoption_agency(const Tag& tag) {
  const Slot current = open_.current();
  if (current != OpenElements::none && open_.at(current).is(tag.name) &&
      formatting_index(open_.at(current).id) == formatting_.size()) {
    open_.pop();
    return;
  }
  for (int outer = 0; outer < 8 && adoption_agency_once(tag); ++outer) {
  }
}

// One round of the outer loop; false when it ends the algorithm.
bool TreeBuilder::adoption_agency_once(const Tag& tag) {
  std::size_t fi = formatting_.size();
  for (std::size_t i = formatting_.size(); i-- > 0 && !formatting_[i].marker;) {
    if (formatting_[i].name == tag.number) {
      fi = i;
      break;
    }
  }
  if (fi == formatting_.size()) {
    any_other_end_tag(tag);
    return false;
  }
  open_runs_from(fi);
  const Slot formatting = open_.slot_of(formatting_[fi].id);
  if (formatting == OpenElements::none) {
    erase_formatting(fi);
    return false;
  }
  if (!open_.in_scope(formatting, scope_boundary)) return false;
  Slot furthest = open_.above(formatting);
  while (furthest != OpenElements::none && !(open_.at(furthest).categories & special)) furthest = open_.above(furthest);
  if (furthest == OpenElements::none) {
    open_.pop_through(formatting);
    erase_formatting(fi);
    return false;
  }
  std::size_t bookmark = fi;
  adoption_agency_inner_loop(formatting, furthest, fi, bookmark);
  // Those it took out stood between the two.
  furthest -= static_cast<Slot>(open_.remove_marked());
  const std::uint32_t id = next_id_++;
  const Formatting entry{false, formatting_[fi].counted, id, formatting_[fi].name, formatting_[fi].attributes};
  erase_formatting(fi);
  if (fi < bookmark) --bookmark;
  add_formatting(bookmark, entry);
  open_.move_above(formatting, furthest, id);
  return true;
}

// The inner loop, from the furthest block up to the formatting element:
// elements not on the list leave the stack, those on it become new ones (a
// fourth and later leave the list first).  fi and bookmark follow the
// entries that leave the list.
void TreeBuilder::adoption_agency_inner_loop(Slot formatting, Slot furthest, std::size_t& fi, std::size_t& bookmark) {
  Slot node = furthest;
  bool last_is_furthest = true;
  for (int inner = 1;; ++inner) {
    node = open_.below(node);
    if (node == formatting) return;
    std::size_t ni = open_.at(node).tracked ? formatting_index(open_.at(node).id) : formatting_.size();
    if (inner > 3 && ni < formatting_.size()) {
      erase_formatting(ni);
      if (ni < bookmark) --bookmark;
      if (ni < fi) --fi;
      ni = formatting_.size();
    }
    if (ni == formatting_.size()) {
      open_.mark_for_removal(node);
      continue;
    }
    formatting_[ni].id = next_id_++;
    open_.renumber(node, formatting_[ni].id);
    if (last_is_furthest) bookmark = ni + 1;
    last_is_furthest = false;
  }
}

// 13.2.6.4.7's "any other end tag": the topmost HTML element of that name,
// unless a special element stands above it.
void TreeBuilder::any_other_end_tag(const Tag& tag) {
  if (is_formatting_element(tag.name)) open_runs_before_last_marker();
  const Slot slot = open_.topmost_named(tag.number, Namespace::html);
  const Slot boundary = open_.topmost(special);
  if (slot == OpenElements::none || (boundary != OpenElements::none && slot < boundary)) return;
  generate_implied_end_tags(tag.name);
  open_.pop_through(slot);
}

// ---- The insertion modes before the body (13.2.6.4.1 to 13.2.6.4.6) ----

TreeBuilder::Step TreeBuilder::initial(const Tag&) {
  quirks_ = true;  // no doctype
  mode_ = Mode::before_html;
  return Step::reprocess;
}

TreeBuilder::Step TreeBuilder::before_html(const Tag& tag) {
  if (tag.start && tag.name == html) {
    insert(tag);
    mode_ = Mode::before_head;
    return Step::done;
  }
  if (!tag.start && !is_one_of(tag.name, {head, body, html, br})) return Step::done;
  insert(implied(html, true));
  mode_ = Mode::before_head;
  return Step::reprocess;
}

TreeBuilder::Step TreeBuilder::before_head(const Tag& tag) {
  if (tag.start && tag.name == html) return in_body(tag);
  if (!tag.start && !is_one_of(tag.name, {head, body, html, br})) return Step::done;
  const bool explicit_head = tag.start && tag.name == head;
  head_id_ = open_.at(insert(explicit_head ? tag : implied(head, true))).id;
  mode_ = Mode::in_head;
  return explicit_head ? Step::done : Step::reprocess;
}

TreeBuilder::Step TreeBuilder::in_head(const Tag& tag) {
  if (tag.start) {
    switch (tag.name) {
      case html: return in_body(tag);
      case base:
      case basefont:
      case bgsound:
      case link:
      case meta: insert_and_pop(tag); return Step::done;
      case title: raw_text(tag, TokenizerState::rcdata); return Step::done;
      case noscript:
        if (!scripting_) {
          insert(tag);
          mode_ = Mode::in_head_noscript;
          return Step::done;
        }
        raw_text(tag, TokenizerState::rawtext);
        return Step::done;
      case noframes: raw_text(tag, TokenizerState::rawtext); return Step::done;
      case style: raw_text(tag, TokenizerState::rawtext); return Step::done;
      case script: raw_text(tag, TokenizerState::script_data); return Step::done;
      case template_:
        if (!follows_chromium_template_rules() || (mode_ != Mode::in_head && mode_ != Mode::after_head)) {
          set_frameset_not_ok();
        }
        insert(tag);
        push_marker();
        template_modes_.push_back(Mode::in_template);
        mode_ = Mode::in_template;
        return Step::done;
      case head: return Step::done;
      default: break;
    }
  } else if (tag.name == head) {
    open_.pop();
    mode_ = Mode::after_head;
    return Step::done;
  } else if (tag.name == template_) {
    if (!has_template()) return Step::done;
    generate_implied_end_tags_thoroughly();
    pop_until(template_);
    clear_active_formatting_elements_to_last_marker();
    if (!template_modes_.empty()) template_modes_.pop_back();
    reset_insertion_mode();
    return Step::done;
  } else if (!is_one_of(tag.name, {body, html, br})) {
    return Step::done;
  }
  open_.pop();
  mode_ = Mode::after_head;
  return Step::reprocess;
}

TreeBuilder::Step TreeBuilder::in_head_noscript(const Tag& tag) {
  if (tag.start) {
    if (tag.name == html) return in_body(tag);
    if (is_one_of(tag.name, {basefont, bgsound, link, meta, noframes, style})) return in_head(tag);
    if (is_one_of(tag.name, {head, noscript})) return Step::done;
  } else if (tag.name == noscript) {
    open_.pop();
    mode_ = Mode::in_head;
    return Step::done;
  } else if (tag.name != br) {
    return Step::done;
  }
  open_.pop();
  mode_ = Mode::in_head;
  return Step::reprocess;
}

TreeBuilder::Step TreeBuilder::after_head(const Tag& tag) {
  if (tag.start) {
    switch (tag.name) {
      case html: return in_body(tag);
      case body:
        insert(tag);
        set_frameset_not_ok();
        mode_ = Mode::in_body;
        return Step::done;
      case frameset:
        insert(tag);
        mode_ = Mode::in_frameset;
        return Step::done;
      case base:
      case basefont:
      case bgsound:
      case link:
      case meta:
      case noframes:
      case script:
      case style:
      case template_:
      case title: {
        // The head goes back on the stack for the token, and leaves it
        // after, wherever it then stands.
        open_.push(OpenElement{static_cast<std::uint32_t>(head), Namespace::html, false, head_id_, true});
        in_head(tag);
        const Slot slot = open_.slot_of(head_id_);
        if (slot != OpenElements::none) open_.remove(slot);
        return Step::done;
      }
      case head: return Step::done;
      default: break;
    }
  } else if (tag.name == template_) {
    return in_head(tag);
  } else if (!is_one_of(tag.name, {body, html, br})) {
    return Step::done;
  }
  insert(implied(body, true));
  mode_ = Mode::in_body;
  return Step::reprocess;
}

// ---- 13.2.6.4.7 "in body" ----

TreeBuilder::Step TreeBuilder::in_body(const Tag& tag) {
  return tag.start ? in_body_start(tag) : in_body_end(tag);
}

TreeBuilder::Step TreeBuilder::in_body_start(const Tag& tag) {
  const auto second = [this] { return open_.empty() ? OpenElements::none : open_.above(0); };
  const auto second_is_body = [this, &second] {
    return second() != OpenElements::none && open_.at(second()).is(body);
  };
  switch (tag.name) {
    case html: return Step::done;
    case base:
    case basefont:
    case bgsound:
    case link:
    case meta:
    case noframes:
    case script:
    case style:
    case template_:
    case title: return in_head(tag);
    case body:
      if (second_is_body() && !has_template()) set_frameset_not_ok();
      return Step::done;
    case frameset:
      if (!second_is_body() || !frameset_ok_) return Step::done;
      open_.pop_through(second());
      insert(tag);
      mode_ = Mode::in_frameset;
      return Step::done;
    case table:
      if (!quirks_) close_p_if_in_button_scope();
      insert(tag);
      set_frameset_not_ok();
      mode_ = Mode::in_table;
      return Step::done;
    case math:
    case svg:
      reconstruct_active_formatting_elements();
      insert(tag, tag.name == math ? Namespace::mathml : Namespace::svg);
      if (tag.self_closing) open_.pop();
      return Step::done;
    case caption:
    case col:
    case colgroup:
    case frame:
    case head:
    case tbody:
    case td:
    case tfoot:
    case th:
    case thead:
    case tr: return Step::done;
    case rb:
    case rtc:
    case rp:
    case rt:
      if (in_scope(ruby, scope_boundary)) generate_implied_end_tags(tag.name == rp || tag.name == rt ? rtc : Name::count);
      insert(tag);
      return Step::done;
    default: return in_body_start_block(tag);
  }
}

// The start tags that close a p element, and lists, forms and buttons.
TreeBuilder::Step TreeBuilder::in_body_start_block(const Tag& tag) {
  switch (tag.name) {
    case address: case article: case aside: case blockquote: case center: case details: case dialog:
    case dir: case Name::div: case dl: case fieldset: case figcaption: case figure: case footer: case header:
    case hgroup: case main: case menu: case nav: case ol: case p: case search: case section: case summary:
    case ul:
      close_p_if_in_button_scope();
      insert(tag);
      return Step::done;
    case h1: case h2: case h3: case h4: case h5: case h6:
      close_p_if_in_button_scope();
      if (current_is_any({h1, h2, h3, h4, h5, h6})) open_.pop();
      insert(tag);
      return Step::done;
    case pre:
    case listing:
      close_p_if_in_button_scope();
      insert(tag);
      set_frameset_not_ok();
      return Step::done;
    case form:
      if (form_id_ != 0 && !has_template()) return Step::done;
      close_p_if_in_button_scope();
      if (const Slot slot = insert(tag); !has_template()) form_id_ = open_.at(slot).id;
      return Step::done;
    case li:
    case dd:
    case dt: {
      // The loop down the stack stops at the first li (dd or dt) or special
      // element that is not address, div or p: whichever is topmost.
      set_frameset_not_ok();
      const Slot item = tag.name == li ? open_.topmost_named(li) : topmost_of({dd, dt});
      if (open_.in_scope(item, special_but_address_div_p)) {
        const Name name = static_cast<Name>(open_.at(item).name);
        generate_implied_end_tags(name);
        pop_until(name);
      }
      close_p_if_in_button_scope();
      insert(tag);
      return Step::done;
    }
    case plaintext:
      close_p_if_in_button_scope();
      insert(tag);
      next_state_ = NextState{TokenizerState::plaintext, plaintext};
      return Step::done;
    case button:
      if (in_scope(button, scope_boundary)) {
        generate_implied_end_tags();
        pop_until(button);
      }
      reconstruct_active_formatting_elements();
      insert(tag);
      set_frameset_not_ok();
      return Step::done;
    default: return in_body_start_inline(tag);
  }
}

// Formatting elements, void elements and the elements of raw text.
TreeBuilder::Step TreeBuilder::in_body_start_inline(const Tag& tag) {
  switch (tag.name) {
    case a:
      for (std::size_t i = formatting_.size(); i-- > 0 && !formatting_[i].marker;) {
        if (formatting_[i].name != static_cast<std::uint32_t>(a)) continue;
        open_runs_from(i);
        const std::uint32_t id = formatting_[i].id;
        adoption_agency(tag);
        if (const std::size_t k = formatting_index(id); k < formatting_.size()) {
          erase_formatting(k);
        }
        if (const Slot slot = open_.slot_of(id); slot != OpenElements::none) open_.remove(slot);
        break;
      }
      reconstruct_active_formatting_elements();
      insert_formatting(tag);
      return Step::done;
    case b: case big: case code: case em: case font: case i: case s: case small: case strike: case strong:
    case tt: case u:
      reconstruct_active_formatting_elements();
      insert_formatting(tag);
      return Step::done;
    case nobr:
      reconstruct_active_formatting_elements();
      for (std::size_t r = runs_.size(); r-- > 0;) {
        if (runs_[r].nobrs != 0) open_run(r, runs_[r].first);
      }
      if (in_scope(nobr, scope_boundary)) {
        adoption_agency(tag);
        reconstruct_active_formatting_elements();
      }
      insert_formatting(tag);
      return Step::done;
    case applet:
    case marquee:
    case object:
      reconstruct_active_formatting_elements();
      insert(tag);
      push_marker();
      set_frameset_not_ok();
      return Step::done;
    case area: case br: case embed: case img: case keygen: case wbr:
      reconstruct_active_formatting_elements();
      insert_and_pop(tag);
      set_frameset_not_ok();
      return Step::done;
    case param:
    case source:
    case track: insert_and_pop(tag); return Step::done;
    case image: {
      Tag img_tag = tag;
      img_tag.name = img;
      img_tag.number = static_cast<std::uint32_t>(img);
      return in_body_start_inline(img_tag);
    }
    default: return in_body_start_text(tag);
  }
}

// The elements whose text the tokenizer reads otherwise, and select's.
TreeBuilder::Step TreeBuilder::in_body_start_text(const Tag& tag) {
  switch (tag.name) {
    case textarea:
      raw_text(tag, TokenizerState::rcdata);
      set_frameset_not_ok();
      return Step::done;
    case xmp:
      close_p_if_in_button_scope();
      reconstruct_active_formatting_elements();
      set_frameset_not_ok();
      raw_text(tag, TokenizerState::rawtext);
      return Step::done;
    case iframe:
      set_frameset_not_ok();
      raw_text(tag, TokenizerState::rawtext);
      return Step::done;
    case noembed: raw_text(tag, TokenizerState::rawtext); return Step::done;
    case noscript:
      if (!scripting_) break;
      raw_text(tag, TokenizerState::rawtext);
      return Step::done;
    case Name::select:
    case option:
    case optgroup:
    case input:
    case hr: return in_body_start_select(tag);
    default: break;
  }
  reconstruct_active_formatting_elements();
  insert(tag);
  return Step::done;
}

// select, option, optgroup, input and hr in body: the rules of 2025, where
// select holds what any element may, or those before, where select has its
// own insertion modes.
TreeBuilder::Step TreeBuilder::in_body_start_select(const Tag& tag) {
  const bool select_open = !follows_select_rules_before_2025() && in_scope(Name::select, scope_boundary);
  switch (tag.name) {
    case Name::select:
      if (select_open) {
        pop_until(Name::select);  // and the token is ignored
        return Step::done;
      }
      reconstruct_active_formatting_elements();
      insert(tag);
      set_frameset_not_ok();
      if (follows_select_rules_before_2025()) {
        const bool table_mode = mode_ == Mode::in_table || mode_ == Mode::in_caption || mode_ == Mode::in_table_body ||
                                mode_ == Mode::in_row || mode_ == Mode::in_cell;
        mode_ = table_mode ? Mode::in_select_in_table : Mode::in_select;
      }
      return Step::done;
    case option:
    case optgroup:
      if (select_open) {
        generate_implied_end_tags(tag.name == option ? optgroup : Name::count);
      } else if (current_is(option)) {
        open_.pop();
      }
      reconstruct_active_formatting_elements();
      insert(tag);
      return Step::done;
    case input:
      if (select_open) pop_until(Name::select);
      reconstruct_active_formatting_elements();
      insert_and_pop(tag);
      if (!attribute_is(tag, "type", "hidden")) set_frameset_not_ok();
      return Step::done;
    default:  // hr
      close_p_if_in_button_scope();
      if (select_open) generate_implied_end_tags();
      insert_and_pop(tag);
      set_frameset_not_ok();
      return Step::done;
  }
}

TreeBuilder::Step TreeBuilder::in_body_end(const Tag& tag) {
  switch (tag.name) {
    case body:
    case html:
      if (!in_scope(body, scope_boundary)) return Step::done;
      mode_ = Mode::after_body;
      return tag.name == html ? Step::reprocess : Step::done;
    case form: return in_body_end_form();
    case address: case article: case aside: case blockquote: case button: case center: case details:
    case dialog: case dir: case Name::div: case dl: case fieldset: case figcaption: case figure: case footer:
    case header: case hgroup: case listing: case main: case menu: case nav: case ol: case pre: case search:
    case section: case summary: case ul:
    case Name::select:  // the rules of 2025: select closes like a block, whatever it holds
      if (!in_scope(tag.name, scope_boundary)) return Step::done;
      generate_implied_end_tags();
      pop_until(tag.name);
      return Step::done;
    case p:
      if (!in_scope(p, button_scope_boundary)) insert(implied(p, true));
      close_p_element();
      return Step::done;
    case li:
    case dd:
    case dt:
      if (!in_scope(tag.name, tag.name == li ? list_item_scope_boundary : scope_boundary)) return Step::done;
      generate_implied_end_tags(tag.name);
      pop_until(tag.name);
      return Step::done;
    case h1: case h2: case h3: case h4: case h5: case h6:
      if (!in_scope_any({h1, h2, h3, h4, h5, h6}, scope_boundary)) return Step::done;
      generate_implied_end_tags();
      pop_until_any({h1, h2, h3, h4, h5, h6});
      return Step::done;
    case a: case b: case big: case code: case em: case font: case i: case nobr: case s: case small:
    case strike: case strong: case tt: case u:
      adoption_agency(tag);
      return Step::done;
    case applet:
    case marquee:
    case object:
      if (!in_scope(tag.name, scope_boundary)) return Step::done;
      generate_implied_end_tags();
      pop_until(tag.name);
      clear_active_formatting_elements_to_last_marker();
      return Step::done;
    case br: return in_body_start_inline(implied(br, true));
    case template_: return in_head(tag);
    default: any_other_end_tag(tag); return Step::done;
  }
}

// Without a template, the form element pointer's element leaves the stack
// wherever it stands.
TreeBuilder::Step TreeBuilder::in_body_end_form() {
  if (has_template()) {
    if (!in_scope(form, scope_boundary)) return Step::done;
    generate_implied_end_tags();
    pop_until(form);
    return Step::done;
  }
  const Slot slot = form_id_ == 0 ? OpenElements::none : open_.slot_of(form_id_);
  form_id_ = 0;
  if (!open_.in_scope(slot, scope_boundary)) return Step::done;
  generate_implied_end_tags();
  open_.remove(slot);
  return Step::done;
}

TreeBuilder::Step TreeBuilder::text_mode(const Tag& tag) {
  if (!tag.start) {
    open_.pop();
    mode_ = original_mode_;
  }
  return Step::done;
}

// ---- The table modes (13.2.6.4.9 to 13.2.6.4.15) ----

TreeBuilder::Step TreeBuilder::in_table(const Tag& tag) {
  if (!tag.start) {
    switch (tag.name) {
      case table:
        if (!in_scope(table, table_scope_boundary)) return Step::done;
        pop_until(table);
        reset_insertion_mode();
        return Step::done;
      case body: case caption: case col: case colgroup: case html: case tbody: case td: case tfoot: case th:
      case thead: case tr: return Step::done;
      case template_: return in_head(tag);
      default: return in_body(tag);  // foster parented
    }
  }
  return in_table_start(tag);
}

TreeBuilder::Step TreeBuilder::in_table_start(const Tag& tag) {
  switch (tag.name) {
    case caption:
      clear_stack_back_to({table, template_, html});
      push_marker();
      insert(tag);
      mode_ = Mode::in_caption;
      return Step::done;
    case colgroup:
    case col:
      clear_stack_back_to({table, template_, html});
      insert(tag.name == colgroup ? tag : implied(colgroup, true));
      mode_ = Mode::in_column_group;
      return tag.name == colgroup ? Step::done : Step::reprocess;
    case tbody:
    case tfoot:
    case thead:
    case td:
    case th:
    case tr: {
      clear_stack_back_to({table, template_, html});
      const bool section = is_one_of(tag.name, {tbody, tfoot, thead});
      insert(section ? tag : implied(tbody, true));
      mode_ = Mode::in_table_body;
      return section ? Step::done : Step::reprocess;
    }
    case table:
      if (!in_scope(table, table_scope_boundary)) return Step::done;
      pop_until(table);
      reset_insertion_mode();
      return Step::reprocess;
    case style:
    case script:
    case template_: return in_head(tag);
    case input:
      if (!attribute_is(tag, "type", "hidden")) break;
      insert_and_pop(tag);
      return Step::done;
    case form:
      if (has_template() || form_id_ != 0) return Step::done;
      form_id_ = open_.at(insert(tag)).id;
      open_.pop();
      return Step::done;
    default: break;
  }
  return in_body(tag);  // foster parented
}

TreeBuilder::Step TreeBuilder::in_caption(const Tag& tag) {
  const bool ends_caption =
      (!tag.start && is_one_of(tag.name, {caption, table})) ||
      (tag.start && is_one_of(tag.name, {caption, col, colgroup, tbody, td, tfoot, th, thead, tr}));
  if (ends_caption) {
    if (!in_scope(caption, table_scope_boundary)) return Step::done;
    generate_implied_end_tags();
    pop_until(caption);
    clear_active_formatting_elements_to_last_marker();
    mode_ = Mode::in_table;
    return !tag.start && tag.name == caption ? Step::done : Step::reprocess;
  }
  if (!tag.start && is_one_of(tag.name, {body, col, colgroup, html, tbody, td, tfoot, th, thead, tr})) {
    return Step::done;
  }
  return in_body(tag);
}

TreeBuilder::Step TreeBuilder::in_column_group(const Tag& tag) {
  if (tag.start && tag.name == html) return in_body(tag);
  if (tag.start && tag.name == col) {
    insert_and_pop(tag);
    return Step::done;
  }
  if (tag.name == template_) return in_head(tag);
  if (!tag.start && tag.name == col) return Step::done;
  if (!current_is(colgroup)) return Step::done;
  open_.pop();
  mode_ = Mode::in_table;
  return !tag.start && tag.name == colgroup ? Step::done : Step::reprocess;
}

TreeBuilder::Step TreeBuilder::in_table_body(const Tag& tag) {
  if (tag.start && is_one_of(tag.name, {tr, th, td})) {
    clear_stack_back_to({tbody, tfoot, thead, template_, html});
    insert(tag.name == tr ? tag : implied(tr, true));
    mode_ = Mode::in_row;
    return tag.name == tr ? Step::done : Step::reprocess;
  }
  if (!tag.start && is_one_of(tag.name, {tbody, tfoot, thead})) {
    if (!in_scope(tag.name, table_scope_boundary)) return Step::done;
    clear_stack_back_to({tbody, tfoot, thead, template_, html});
    open_.pop();
    mode_ = Mode::in_table;
    return Step::done;
  }
  if ((tag.start && is_one_of(tag.name, {caption, col, colgroup, tbody, tfoot, thead})) ||
      (!tag.start && tag.name == table)) {
    if (!in_scope_any({tbody, thead, tfoot}, table_scope_boundary)) return Step::done;
    clear_stack_back_to({tbody, tfoot, thead, template_, html});
    open_.pop();
    mode_ = Mode::in_table;
    return Step::reprocess;
  }
  if (!tag.start && is_one_of(tag.name, {body, caption, col, colgroup, html, td, th, tr})) return Step::done;
  return in_table(tag);
}

TreeBuilder::Step TreeBuilder::in_row(const Tag& tag) {
  if (tag.start && is_one_of(tag.name, {th, td})) {
    clear_stack_back_to({tr, template_, html});
    insert(tag);
    mode_ = Mode::in_cell;
    push_marker();
    return Step::done;
  }
  const bool ends_row = (!tag.start && is_one_of(tag.name, {tr, table})) ||
                        (tag.start && is_one_of(tag.name, {caption, col, colgroup, tbody, tfoot, thead, tr}));
  const bool ends_section = !tag.start && is_one_of(tag.name, {tbody, tfoot, thead});
  if (ends_row || ends_section) {
    if (ends_section && !in_scope(tag.name, table_scope_boundary)) return Step::done;
    if (!in_scope(tr, table_scope_boundary)) return Step::done;
    clear_stack_back_to({tr, template_, html});
    open_.pop();
    mode_ = Mode::in_table_body;
    return !tag.start && tag.name == tr ? Step::done : Step::reprocess;
  }
  if (!tag.start && is_one_of(tag.name, {body, caption, col, colgroup, html, td, th})) return Step::done;
  return in_table(tag);
}

TreeBuilder::Step TreeBuilder::in_cell(const Tag& tag) {
  if (!tag.start && is_one_of(tag.name, {td, th})) {
    if (!in_scope(tag.name, table_scope_boundary)) return Step::done;
    generate_implied_end_tags();
    pop_until(tag.name);
    clear_active_formatting_elements_to_last_marker();
    mode_ = Mode::in_row;
    return Step::done;
  }
  if (tag.start && is_one_of(tag.name, {caption, col, colgroup, tbody, td, tfoot, th, thead, tr})) {
    if (!in_scope_any({td, th}, table_scope_boundary)) return Step::done;
    close_the_cell();
    return Step::reprocess;
  }
  if (!tag.start && is_one_of(tag.name, {body, caption, col, colgroup, html})) return Step::done;
  if (!tag.start && is_one_of(tag.name, {table, tbody, tfoot, thead, tr})) {
    if (!in_scope(tag.name, table_scope_boundary)) return Step::done;
    close_the_cell();
    return Step::reprocess;
  }
  return in_body(tag);
}

// ---- select before 2025 (13.2.6.4.16, 13.2.6.4.17), as html5lib 1.1 ----

TreeBuilder::Step TreeBuilder::in_select(const Tag& tag) {
  const bool select_in_scope = in_scope(Name::select, select_scope_boundary);
  if (tag.start) {
    switch (tag.name) {
      case html: return in_body(tag);
      case option:
      case optgroup:
        if (current_is(option)) open_.pop();
        if (tag.name == optgroup && current_is(optgroup)) open_.pop();
        insert(tag);
        return Step::done;
      case Name::select:
      case input:
      case keygen:
      case textarea:
        if (!select_in_scope) return Step::done;
        pop_until(Name::select);
        reset_insertion_mode();
        return tag.name == Name::select ? Step::done : Step::reprocess;
      case script:
      case template_: return in_head(tag);
      default: return Step::done;
    }
  }
  switch (tag.name) {
    case template_: return in_head(tag);
    case optgroup: {
      const Slot current = open_.current();
      const Slot below = current == OpenElements::none ? current : open_.below(current);
      if (current_is(option) && below != OpenElements::none && open_.at(below).is(optgroup)) open_.pop();
      if (current_is(optgroup)) open_.pop();
      return Step::done;
    }
    case option:
      if (current_is(option)) open_.pop();
      return Step::done;
    case Name::select:
      if (!select_in_scope) return Step::done;
      pop_until(Name::select);
      reset_insertion_mode();
      return Step::done;
    default: return Step::done;
  }
}

TreeBuilder::Step TreeBuilder::in_select_in_table(const Tag& tag) {
  if (is_one_of(tag.name, {caption, table, tbody, tfoot, thead, tr, td, th})) {
    if (!tag.start && !in_scope(tag.name, table_scope_boundary)) return Step::done;
    pop_until(Name::select);
    reset_insertion_mode();
    return Step::reprocess;
  }
  return in_select(tag);
}

// ---- 13.2.6.4.18 "in template" ----

TreeBuilder::Step TreeBuilder::in_template(const Tag& tag) {
  if (!tag.start) {
    if (tag.name == template_) return in_head(tag);
    return Step::done;
  }
  switch (tag.name) {
    case base: case basefont: case bgsound: case noframes: case title:
      if (follows_chromium_template_rules()) {
        push_template_mode(Mode::in_body);
        return Step::reprocess;
      }
      return in_head(tag);
    case link: case meta: case script: case style: case template_: return in_head(tag);
    case caption: case colgroup: case tbody: case tfoot: case thead: push_template_mode(Mode::in_table); break;
    case col: push_template_mode(Mode::in_column_group); break;
    case tr: push_template_mode(Mode::in_table_body); break;
    case td: case th: push_template_mode(Mode::in_row); break;
    default: push_template_mode(Mode::in_body); break;
  }
  return Step::reprocess;
}

// ---- After the body, and framesets (13.2.6.4.19 to 13.2.6.4.23) ----

TreeBuilder::Step TreeBuilder::after_body(const Tag& tag) {
  if (tag.start && tag.name == html) return in_body(tag);
  if (!tag.start && tag.name == html) {
    mode_ = Mode::after_after_body;
    return Step::done;
  }
  mode_ = Mode::in_body;
  return Step::reprocess;
}

TreeBuilder::Step TreeBuilder::in_frameset(const Tag& tag) {
  if (tag.start) {
    switch (tag.name) {
      case html: return in_body(tag);
      case frameset: insert(tag); return Step::done;
      case frame: insert_and_pop(tag); return Step::done;
      case noframes: return in_head(tag);
      default: return Step::done;
    }
  }
  if (tag.name == frameset && open_.current() != 0) {
    open_.pop();
    if (!current_is(frameset)) mode_ = Mode::after_frameset;
  }
  return Step::done;
}

TreeBuilder::Step TreeBuilder::after_frameset(const Tag& tag) {
  if (tag.start && tag.name == html) return in_body(tag);
  if (tag.start && tag.name == noframes) return in_head(tag);
  if (!tag.start && tag.name == html) mode_ = Mode::after_after_frameset;
  return Step::done;
}

TreeBuilder::Step TreeBuilder::after_after_body(const Tag& tag) {
  if (tag.start && tag.name == html) return in_body(tag);
  mode_ = Mode::in_body;
  return Step::reprocess;
}

TreeBuilder::Step TreeBuilder::after_after_frameset(const Tag& tag) {
  if (tag.start && tag.name == html) return in_body(tag);
  if (tag.start && tag.name == noframes) return in_head(tag);
  return Step::done;
}

// ---- 13.2.6.5 "The rules for parsing tokens in foreign content" ----

TreeBuilder::Step TreeBuilder::foreign_content(const Tag& tag) {
  const bool breaks_out =
      tag.start ? breaks_out_of_foreign_content(tag.name) ||
                      (tag.name == font && (has_attribute(tag, "color") || has_attribute(tag, "face") ||
                                            has_attribute(tag, "size")))
                : tag.name == br || tag.name == p;
  if (breaks_out) {
    while (!open_.empty()) {
      const OpenElement& node = open_.at(open_.current());
      if (node.ns == Namespace::html || node.html_integration_point ||
          is_mathml_text_integration_point(static_cast<Name>(node.name), node.ns)) {
        break;
      }
      open_.pop();
    }
    return Step::reprocess;
  }
  if (!tag.start) return foreign_end_tag(tag);
  const Namespace ns = open_.at(open_.current()).ns;
  insert(tag, ns);
  if (tag.self_closing) open_.pop();
  return Step::done;
}

// The end-tag walk: the topmost foreign element of that name above every
// HTML element is closed; with none, the insertion mode has the tag.
TreeBuilder::Step TreeBuilder::foreign_end_tag(const Tag& tag) {
  Slot element = OpenElements::none;
  for (Namespace ns : {Namespace::svg, Namespace::mathml}) {
    const Slot slot = open_.topmost_named(tag.number, ns);
    if (slot != OpenElements::none && (element == OpenElements::none || slot > element)) element = slot;
  }
  const Slot html_slot = open_.topmost(html_element);
  if (element != OpenElements::none && (html_slot == OpenElements::none || element > html_slot)) {
    open_.pop_through(element);
    return Step::done;
  }
  return Step::reprocess;
}

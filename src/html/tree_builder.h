// The HTML standard's tree construction (13.2.6), simulated without a
// tree: it keeps what decides how the tokenizer reads what follows and
// what is known of text there, namely the insertion modes, the stack of open elements
// with every element's namespace, the list of active formatting elements
// as far as it changes that stack, the stack of template insertion modes,
// the head and form element pointers and the frameset-ok flag.  Where a
// node goes in the document, foster parenting included, does not matter;
// that text stays text does.
#ifndef VEILMARK_TREE_BUILDER_H_
#define VEILMARK_TREE_BUILDER_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "elements.h"
#include "flat_map.h"
#include "open_elements.h"

// Where browsers part from the standard's tree construction, each a rule
// of its own that a parser may follow.
struct Departures {
  // The select rules before 2025 (html5lib 1.1, browsers not yet updated):
  // select has insertion modes of its own and ignores most start tags.
  bool select_before_2025 = false;
  // Chromium's older template rules, in two ways: base, basefont, bgsound,
  // noframes and title in a template end its head part, and what follows
  // is read as a body's (in "<template><title></title><col><xmp>x" the
  // standard ignores the xmp and drops the text, Chromium has it as the
  // xmp's raw text); and a template in the head, and whatever it holds,
  // does not keep a later frameset out of the page (in
  // "<template>x</template><b><frameset><script>y" the "y" is the script's
  // by the standard, and Chromium's frameset ignores the script).
  bool chromium_template_rules = false;
};

// An attribute whose element the tree builder counts as it counts the
// counted elements: of this name (lower case) and, unless value is empty,
// of this value once its references are decoded (id="__next").
struct CountedAttribute {
  std::string_view name, value;
};

// What the parser is given beside the page.
struct ParserSettings {
  // The standard's scripting flag: with it off, noscript holds markup.
  bool scripting = true;
  Departures departures;
  // Names of elements that the standard does not name, lower case, each
  // once, whose being open the tree builder tells (TextFacts): an element
  // that a framework reads in its own way.  They must outlive the parser.
  std::span<const std::string_view> counted_elements;
  // Attributes that make their HTML element counted, whatever its name;
  // they must outlive the parser too.
  std::span<const CountedAttribute> counted_attributes;
  // Formatting elements made again together stand on the stack as one
  // (TreeBuilder::Run); off, each is made on its own, as the standard
  // words it, at a cost that can grow with the square of the page.  The
  // tests compare the two.
  bool runs_of_formatting_elements = true;
};

struct Attribute {
  std::string_view name;   // lower case
  std::string_view value;  // as in the page, references not decoded
};

struct TagToken {
  std::string_view name;  // lower case
  bool self_closing = false;
  std::vector<Attribute> attributes;  // in the page's order, duplicates included
};

// How the tokenizer goes on after a tag: its state, and in any state but
// data the element whose text that is.
enum class TokenizerState { data, rcdata, rawtext, script_data, plaintext };
struct NextState {
  TokenizerState state = TokenizerState::data;
  Name element = Name::count;
};

// What the tree construction knows of text in the data state, where it
// reads it otherwise than a body's text.
struct TextFacts {
  // In frameset, after frameset or after after frameset: the text is
  // dropped, but for white space.
  bool in_frameset = false;
  Namespace current_namespace = Namespace::html;  // the current node's
  bool inside_math = false;                       // a MathML math element is open
  // One of ParserSettings' counted elements is open, as an HTML element, or
  // an HTML element with one of its counted attributes.
  bool inside_counted = false;
  // The topmost of the svg and MathML script and style elements open, or
  // Name::count: svg's script runs its text, and its style applies it.
  Name foreign_holder = Name::count;

  bool operator==(const TextFacts&) const = default;
};

class TreeBuilder {
 public:
  explicit TreeBuilder(const ParserSettings& settings = {});

  NextState start_tag(const TagToken& tag);
  // An end tag's attributes and self-closing flag mean nothing.
  void end_tag(std::string_view name);
  // A run of characters in the data state or a CDATA section.
  void characters(std::string_view text);
  void comment();
  void doctype(std::string_view name);

  // What text in the data state would be now.  Most text has no svg, MathML
  // or counted element around it.
  TextFacts text_facts() const {
    if (open_.foreign_or_counted_count() != 0) return foreign_text_facts();
    TextFacts facts;
    facts.in_frameset = in_a_frameset_mode();
    return facts;
  }
  // Whether the adjusted current node is foreign: "<![CDATA[" opens a
  // CDATA section then, and not a bogus comment.
  bool in_foreign_content() const;

  enum class Mode {
    initial,
    before_html,
    before_head,
    in_head,
    in_head_noscript,
    after_head,
    in_body,
    text,
    in_table,
    in_table_text,
    in_caption,
    in_column_group,
    in_table_body,
    in_row,
    in_cell,
    in_select,
    in_select_in_table,
    in_template,
    after_body,
    in_frameset,
    after_frameset,
    after_after_body,
    after_after_frameset,
  };
  Mode mode() const { return mode_; }
  // The elements the stack of open elements has taken in and the entries
  // of the list of active formatting elements that reconstruction looked
  // at, for the tests that this work stays in proportion to the page.
  std::uint64_t work() const { return open_.pushed() + entries_looked_at_; }

 private:
  using Slot = OpenElements::Slot;
  // A tag as the rules see it: its name interned, and what they ask of its
  // attributes.
  struct Tag {
    Name name;
    std::uint32_t number;  // name's number, the NameTable's for other names
    bool start;
    bool self_closing;
    const TagToken* token;  // a start tag's attributes; null for an implied tag
    bool counted = false;   // of a formatting element made again: its attributes counted it
  };
  // What processing a token in a mode did: done, or to be processed again
  // (in the mode it switched to).
  enum class Step { done, reprocess };
  struct Formatting {
    bool marker;
    bool counted;  // the element has a counted attribute
    std::uint32_t id;
    std::uint32_t name;
    std::uint64_t attributes;  // a digest of its attributes, for the Noah's Ark clause
  };
  // Entries first to end - 1 of the list, reconstructed together and open
  // as one element of the stack, numbered id (see
  // reconstruct_active_formatting_elements); once that element is popped,
  // the same entries, all closed.
  struct Run {
    std::uint32_t id;
    std::size_t first, end;
    std::size_t counted;  // entries with a counted attribute
    std::size_t nobrs;    // and of the name nobr
  };

  Tag intern(std::string_view name, bool start, const TagToken* token);
  std::uint32_t other_name_number(std::string_view name);
  Tag implied(Name name, bool start) const;
  NextState take_next_state();
  TextFacts foreign_text_facts() const;
  // In frameset, after frameset or after after frameset: one bit's test,
  // as text_facts asks it at every run of text.
  bool in_a_frameset_mode() const {
    constexpr unsigned modes = 1u << static_cast<unsigned>(Mode::in_frameset) |
                               1u << static_cast<unsigned>(Mode::after_frameset) |
                               1u << static_cast<unsigned>(Mode::after_after_frameset);
    return (modes >> static_cast<unsigned>(mode_)) & 1u;
  }
  void process(const Tag& tag);
  bool uses_foreign_rules(const Tag& tag) const;
  Step in_mode(Mode mode, const Tag& tag);

  // The insertion modes, one function each (13.2.6.4).
  Step initial(const Tag& tag);
  Step before_html(const Tag& tag);
  Step before_head(const Tag& tag);
  Step in_head(const Tag& tag);
  Step in_head_noscript(const Tag& tag);
  Step after_head(const Tag& tag);
  Step in_body(const Tag& tag);
  Step in_body_start(const Tag& tag);
  Step in_body_start_block(const Tag& tag);
  Step in_body_start_inline(const Tag& tag);
  Step in_body_start_text(const Tag& tag);
  Step in_body_start_select(const Tag& tag);
  Step in_body_end(const Tag& tag);
  Step in_body_end_form();
  Step text_mode(const Tag& tag);
  Step in_table(const Tag& tag);
  Step in_table_start(const Tag& tag);
  Step in_table_text_flush();
  Step in_caption(const Tag& tag);
  Step in_column_group(const Tag& tag);
  Step in_table_body(const Tag& tag);
  Step in_row(const Tag& tag);
  Step in_cell(const Tag& tag);
  Step in_select(const Tag& tag);
  Step in_select_in_table(const Tag& tag);
  Step in_template(const Tag& tag);
  Step after_body(const Tag& tag);
  Step in_frameset(const Tag& tag);
  Step after_frameset(const Tag& tag);
  Step after_after_body(const Tag& tag);
  Step after_after_frameset(const Tag& tag);
  Step foreign_content(const Tag& tag);
  Step foreign_end_tag(const Tag& tag);
  void characters_decoded(std::string_view text);
  std::size_t characters_in(Mode mode, std::string_view text);
  std::size_t characters_before_body(Mode mode, std::string_view text, std::size_t space);
  void in_body_characters(std::string_view text);

  // The algorithms the modes share.
  Slot insert(const Tag& tag, Namespace ns = Namespace::html);
  void insert_and_pop(const Tag& tag);
  void insert_formatting(const Tag& tag);
  void raw_text(const Tag& tag, TokenizerState state);
  bool in_scope(Name name, Category boundary) const;
  bool in_scope_any(std::initializer_list<Name> names, Category boundary) const;
  Slot topmost_of(std::initializer_list<Name> names) const;
  bool current_is(Name name) const;
  bool current_is_any(std::initializer_list<Name> names) const;
  void pop_until(Name name);
  void pop_until_any(std::initializer_list<Name> names);
  void generate_implied_end_tags(Name except = Name::count);
  void generate_implied_end_tags_thoroughly();
  void close_p_element();
  void close_p_if_in_button_scope();
  void clear_stack_back_to(std::initializer_list<Name> names);
  void close_the_cell();
  void reset_insertion_mode();
  void reconstruct_active_formatting_elements();
  void reconstruct_entry(std::size_t index);
  void forget_popped_runs();
  void before_list_change(std::size_t index, bool inserting);
  void open_runs_from(std::size_t index);
  void open_runs_before_last_marker();
  void open_run(std::size_t run, std::size_t from);
  void clear_active_formatting_elements_to_last_marker();
  std::uint64_t kind_of(const Formatting& entry) const;
  void push_marker();
  void add_formatting(std::size_t index, const Formatting& entry);
  void erase_formatting(std::size_t index);
  void adoption_agency(const Tag& tag);
  bool adoption_agency_once(const Tag& tag);
  void adoption_agency_inner_loop(Slot formatting, Slot furthest, std::size_t& fi, std::size_t& bookmark);
  void any_other_end_tag(const Tag& tag);
  std::size_t formatting_index(std::uint32_t id) const;
  void push_template_mode(Mode mode);
  // The departures this parser follows (ParserSettings).
  bool follows_select_rules_before_2025() const { return departures_.select_before_2025; }
  bool follows_chromium_template_rules() const { return departures_.chromium_template_rules; }
  // Chromium's older template rules: nothing inside a template keeps a
  // frameset out.
  void set_frameset_not_ok() {
    if (!follows_chromium_template_rules() || !has_template()) frameset_ok_ = false;
  }
  bool has_template() const;
  std::uint64_t digest_attributes(const TagToken& token) const;
  bool attribute_is(const Tag& tag, std::string_view name, std::string_view lower_value) const;
  bool has_attribute(const Tag& tag, std::string_view name) const;
  bool has_counted_attribute(const Tag& tag) const;

  bool scripting_;
  bool runs_of_formatting_elements_;
  Departures departures_;
  // The counted elements' numbers, from other_names_: first_counted_ and
  // those after it.
  std::uint32_t first_counted_ = 0, counted_count_ = 0;
  std::span<const CountedAttribute> counted_attributes_;
  std::uint64_t counted_name_sizes_ = 0;  // bit n: a counted name n bytes long
  Mode mode_ = Mode::initial;
  Mode original_mode_ = Mode::initial;
  std::vector<Mode> template_modes_;
  OpenElements open_;
  std::vector<Formatting> formatting_;
  std::vector<Run> runs_;         // open, the lowest first, in the list's order too
  std::vector<Run> closed_runs_;  // popped since, and the list unchanged before their ends
  std::uint64_t entries_looked_at_ = 0;
  std::size_t markers_ = 0;  // on the list
  FlatMap<std::uint64_t, std::uint32_t> alike_;  // entries since the last marker, by kind
  std::uint32_t next_id_ = 1;
  std::uint32_t head_id_ = 0;  // the head element pointer, 0 if none
  std::uint32_t form_id_ = 0;  // the form element pointer
  bool frameset_ok_ = true;
  bool quirks_ = true;
  bool table_text_has_non_whitespace_ = false;
  NextState next_state_;
  // Element names the rules do not name, numbered from Name::count on.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> other_names_;
};

#endif  // VEILMARK_TREE_BUILDER_H_

/*
 * Splits an HTML page into pieces, each a byte range with the place it stands in, such as text, a
 * tag, an attribute value or a script, by walking the tokenizer states of the HTML standard. next
 * runs step until a cut has queued a piece; cut closes the run since the last mark and names the
 * place of what follows. When a tag ends, emit_tag lets it choose the next state and place, with
 * the help of a stack of elements kept while svg or math is open. Each piece begins where the one
 * before it ended.
 */
#include "tokenizer.h"

#include <cstring>
#include <initializer_list>

#include "ascii.h"

namespace {

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_whitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

// HTML elements that end foreign content when they start inside it.
bool breaks_out_of_foreign_content(std::string_view name) {
  return is_one_of(name, {"b",  "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt",
                          "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img",
                          "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small",
                          "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"});
}

// These have no end tag to pop them, so start_tag_emitted must not push them: one left on foreign_
// would make the content after it look like HTML.
bool is_void_element(std::string_view name) {
  return is_one_of(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image",
                          "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// The elements whose start tag changes the tokenizer's state, told apart
// with a comparison or two: every start tag is asked.
enum class Element { other, svg, math, title, textarea, script, style, xmp, iframe, noembed, noframes, noscript, plaintext };

Element classify_element(std::string_view name) {
  // The names below run from "svg" and "xmp" (3) to "plaintext" (9). The check also keeps name[0]
  // valid for an empty name.
  if (name.size() < 3 || name.size() > 9) return Element::other;
  switch (name[0]) {
    case 's':
      return name == "script" ? Element::script : name == "style" ? Element::style : name == "svg" ? Element::svg : Element::other;
    case 'm': return name == "math" ? Element::math : Element::other;
    case 't': return name == "title" ? Element::title : name == "textarea" ? Element::textarea : Element::other;
    case 'x': return name == "xmp" ? Element::xmp : Element::other;
    case 'i': return name == "iframe" ? Element::iframe : Element::other;
    case 'n':
      return name == "noembed"    ? Element::noembed
             : name == "noframes" ? Element::noframes
             : name == "noscript" ? Element::noscript
                                  : Element::other;
    case 'p': return name == "plaintext" ? Element::plaintext : Element::other;
    default: return Element::other;
  }
}

}  // namespace

// A step may cut no piece, or two: "</>" after text gives the text and the markup. Queued pieces
// are all handed out before the next step, so the queue restarts at its front each time.
bool Tokenizer::next(Piece& piece) {
  while (pending_next_ == pending_count_) {
    pending_next_ = pending_count_ = 0;
    if (pos_ < page_.size()) {
      step();
    } else if (!finished_) {
      // Whatever is still open at the end of the page, even half a tag or an unclosed comment,
      // goes out once as a last piece with the place it had. If nothing is left, the cut queues
      // nothing and the loop comes round to return false.
      finished_ = true;
      cut(page_.size(), place_);
    } else {
      return false;
    }
  }
  piece = pending_[pending_next_++];
  return true;
}

// The piece takes the place and email_off_ in force before the call; next holds only from at
// onwards. An empty run gives no piece, yet the place still changes, as for the value in a="".
void Tokenizer::cut(std::size_t at, Place next) {
  if (at > mark_) {
    pending_[pending_count_++] = Piece{mark_, at, place_, email_off_};
    mark_ = at;
  }
  place_ = next;
}

// foreign_ is empty unless svg or math is open. An HTML element on top, as in a div inside
// foreignObject, means HTML rules apply although foreign elements lie below it.
bool Tokenizer::in_foreign_content() const {
  return !foreign_.empty() && foreign_.back().ns != Namespace::html;
}

// last_start_tag_ is set only by switch_to_text, so it names the element whose text is being read:
// inside a textarea, "</title>" stays text.
bool Tokenizer::is_appropriate_end_tag() const {
  return temporary_buffer_ == last_start_tag_;
}

// Clears what the previous tag left behind. Without it a self-closing mark or a font attribute
// would carry over and change how the new tag is treated.
void Tokenizer::start_tag_opened(bool end_tag) {
  end_tag_ = end_tag;
  self_closing_ = false;
  tag_name_.clear();
  breaks_out_font_ = false;
  html_encoding_ = false;
}

// The tag's name is complete by the time an attribute's name is. It is the name alone that counts
// here, so "<font color>" qualifies without a value.
void Tokenizer::attribute_name_done() {
  if (tag_name_ == "font" && is_one_of(attribute_name_, {"color", "face", "size"})) breaks_out_font_ = true;
}

// end is the offset just past the value, without its closing quote. The result has to be known
// before the tag ends, because start_tag_emitted stores it with the pushed element.
void Tokenizer::attribute_value_done(std::size_t end) {
  if (tag_name_ == "annotation-xml" && attribute_name_ == "encoding") {
    std::string_view value = page_.substr(attribute_value_begin_, end - attribute_value_begin_);
    html_encoding_ = equals_ignoring_case(value, "text/html") || equals_ignoring_case(value, "application/xhtml+xml");
  }
}

bool Tokenizer::OpenElement::is_mathml_text_integration_point() const {
  return ns == Namespace::mathml && is_one_of(name, {"mi", "mo", "mn", "ms", "mtext"});
}

// Names are compared in lower case, as append_name stores them, hence "foreignobject".
bool Tokenizer::OpenElement::is_html_integration_point() const {
  return (ns == Namespace::mathml && name == "annotation-xml" && html_encoding) ||
         (ns == Namespace::svg && is_one_of(name, {"foreignobject", "desc", "title"}));
}

// Remembers the element's name so that end_tag_name can recognise its end tag, and passes place
// through for the caller to return.
Place Tokenizer::switch_to_text(State state, Place place) {
  state_ = state;
  last_start_tag_ = tag_name_;
  return place;
}

// Updates foreign_ and the state for a finished start tag and returns the place of the content
// after it. The state is data unless switch_to_text replaces it below.
Place Tokenizer::start_tag_emitted() {
  const std::string& name = tag_name_;
  state_ = State::data;
  if (in_foreign_content()) {
    const OpenElement& current = foreign_.back();
    // An integration point takes most start tags as HTML although it is itself a foreign element.
    // The names excepted here remain MathML inside mi, mo and the like.
    const bool as_html =
        (current.is_mathml_text_integration_point() && name != "mglyph" && name != "malignmark") ||
        (current.ns == Namespace::mathml && current.name == "annotation-xml" && name == "svg") ||
        current.is_html_integration_point();
    if (!as_html) {
      if (!breaks_out_of_foreign_content(name) && !(name == "font" && breaks_out_font_)) {
        // A foreign element takes its parent's namespace and leaves the tokenizer in the data
        // state, so a title inside svg is not read as RCDATA. A self-closing one has no content
        // and is not pushed.
        if (!self_closing_) foreign_.push_back({name, current.ns, html_encoding_});
        update_text_place();
        return text_place_;
      }
      // The tag ends the foreign elements around it and is then handled below as HTML. For
      // "<svg><g><p>" both g and svg are popped, foreign_ is empty and the p is not tracked.
      pop_to_html_or_integration_point();
    }
  }
  const Element element = classify_element(name);
  if (element == Element::svg || element == Element::math) {
    if (!self_closing_) foreign_.push_back({name, element == Element::svg ? Namespace::svg : Namespace::mathml, false});
    update_text_place();
    return text_place_;
  }
  // An HTML element inside an integration point: foreign content resumes
  // once it has ended.
  if (!foreign_.empty() && !is_void_element(name)) {
    foreign_.push_back({name, Namespace::html, false});
    update_text_place();
  }
  switch (element) {
    case Element::title: return switch_to_text(State::rcdata, Place::title);
    case Element::textarea: return switch_to_text(State::rcdata, Place::textarea);
    case Element::script: return switch_to_text(State::script_data, Place::script);
    case Element::style: return switch_to_text(State::rawtext, Place::style);
    case Element::xmp: return switch_to_text(State::rawtext, Place::xmp);
    case Element::iframe: return switch_to_text(State::rawtext, Place::iframe);
    case Element::noembed: return switch_to_text(State::rawtext, Place::noembed);
    case Element::noframes: return switch_to_text(State::rawtext, Place::noframes);
    // Browsers run scripts, and then noscript holds raw text.
    case Element::noscript: return switch_to_text(State::rawtext, Place::noscript);
    case Element::plaintext: return switch_to_text(State::plaintext, Place::plaintext);
    default: return text_place_;
  }
}

// Returns the place of the content after the end tag. The data state is set first, which also
// leaves RCDATA, RAWTEXT or script data when the tag closed such an element.
Place Tokenizer::end_tag_emitted() {
  state_ = State::data;
  // These two end tags break out of foreign content just as their start tags do, instead of
  // looking for a match.
  if (in_foreign_content() && (tag_name_ == "p" || tag_name_ == "br")) {
    pop_to_html_or_integration_point();
  } else {
    // Searches from the innermost element outwards and drops the match with everything opened
    // inside it: with svg, g, a open, "</g>" leaves svg. An end tag that matches nothing leaves
    // the stack as it was.
    for (std::size_t i = foreign_.size(); i-- > 0;) {
      if (foreign_[i].name == tag_name_) {
        foreign_.resize(i);
        break;
      }
    }
  }
  update_text_place();
  return text_place_;
}

// Stops at an HTML element, at an integration point or at an empty stack, whichever comes first.
void Tokenizer::pop_to_html_or_integration_point() {
  while (in_foreign_content() && !foreign_.back().is_mathml_text_integration_point() &&
         !foreign_.back().is_html_integration_point()) {
    foreign_.pop_back();
  }
  update_text_place();
}

// Has to run after every change to foreign_, since comments, CDATA sections and tags all return to
// text_place_.
void Tokenizer::update_text_place() {
  text_place_ = in_foreign_content() ? Place::foreign_text : Place::text;
  for (const OpenElement& element : foreign_) {
    // An HTML script or style gets its place from switch_to_text. A foreign one is tokenized as
    // ordinary data, so its place must come from the stack, and it holds for elements nested
    // inside it too.
    if (element.ns == Namespace::html) continue;
    if (element.name == "script") text_place_ = Place::script;
    if (element.name == "style") text_place_ = Place::style;
  }
}

void Tokenizer::emit_tag(std::size_t after) {
  // The argument is worked out before cut runs, but neither function touches place_, so the piece
  // that ends here still goes out as part of the tag.
  cut(after, end_tag_ ? end_tag_emitted() : start_tag_emitted());
}

void Tokenizer::emit_comment(std::size_t data_begin, std::size_t data_end, std::size_t after) {
  state_ = State::data;
  // Cut before the flag changes: the opening marker itself still goes out as not switched off, and
  // the closing marker as switched off. The new value holds from after onwards.
  cut(after, text_place_);
  const std::string_view data = trim(page_.substr(data_begin, data_end - data_begin));
  if (data == "email_off") email_off_ = true;
  if (data == "/email_off") email_off_ = false;
}

// A run of a tag's or an attribute's name, lower-cased onto name; returns
// where it ends.  "=" ends only an attribute's name.
std::size_t Tokenizer::append_name(std::string& name, bool attribute) const {
  std::size_t end = pos_;
  while (end < page_.size()) {
    const char c = page_[end];
    if (is_ascii_whitespace(c) || c == '/' || c == '>' || (attribute && c == '=')) break;
    ++end;
  }
  // name may already hold a leading "=" from before_attribute_name, so the run is appended and
  // only the new bytes are lower-cased.
  const std::size_t start = name.size();
  name.append(page_.substr(pos_, end - pos_));
  for (std::size_t i = start; i < name.size(); ++i) name[i] = to_ascii_lower(name[i]);
  return end;
}

// Gives the page's size when c does not occur again; the callers then leave the state as it is,
// and next flushes the rest of the page.
std::size_t Tokenizer::find(char c) const {
  const void* found = std::memchr(page_.data() + pos_, c, page_.size() - pos_);
  return found == nullptr ? page_.size() : static_cast<const char*>(found) - page_.data();
}

// The RCDATA, RAWTEXT and script data end tag name states: after "</" and
// the name of the element that is open, white space, "/" or ">" make it an
// end tag; anything else leaves it text.
void Tokenizer::end_tag_name(char c, State otherwise) {
  if (is_ascii_alpha(c)) {
    temporary_buffer_ += to_ascii_lower(c);
    ++pos_;
    return;
  }
  if ((is_ascii_whitespace(c) || c == '/' || c == '>') && is_appropriate_end_tag()) {
    // Only now is it certain that the "<" began a tag, so the element's text is cut there. In
    // "<title>a</titles>" the buffer holds "titles", nothing is cut and the bytes stay in the
    // title.
    cut(less_than_, Place::tag);
    start_tag_opened(true);
    // start_tag_opened has just emptied tag_name_, so the name must be copied after it. Attributes
    // on the end tag then go through the usual attribute states.
    tag_name_ = temporary_buffer_;
    ++pos_;
    if (c == '>') {
      emit_tag(pos_);
    } else {
      state_ = c == '/' ? State::self_closing_start_tag : State::before_attribute_name;
    }
    return;
  }
  // c is not consumed: it may itself be a "<" that begins the real end tag.
  state_ = otherwise;
}

// One step of the state machine: consumes the next character, or runs of
// them where nothing happens, or switches state to reconsume it.
void Tokenizer::step() {
  // next calls this only while pos_ is inside the page, so the read is in range. A branch that
  // leaves pos_ alone has to change the state, or the loop in next would not end.
  const char c = page_[pos_];
  switch (state_) {
    case State::data:
    case State::rcdata:
    case State::rawtext:
    case State::script_data:
      pos_ = find('<');
      if (pos_ == page_.size()) return;
      // Remembers the "<" without cutting, because the following characters decide whether it is
      // markup or text.
      less_than_ = pos_++;
      state_ = state_ == State::data     ? State::tag_open
               : state_ == State::rcdata ? State::rcdata_less_than_sign
               : state_ == State::rawtext ? State::rawtext_less_than_sign
                                          : State::script_data_less_than_sign;
      return;
    case State::plaintext:
      pos_ = page_.size();
      return;

    case State::tag_open:
      if (c == '!') {
        ++pos_;
        // The place is provisional: markup_declaration_open may still turn it into a doctype or a
        // CDATA section.
        cut(less_than_, Place::comment);
        state_ = State::markup_declaration_open;
      } else if (c == '/') {
        ++pos_;
        state_ = State::end_tag_open;
      } else if (is_ascii_alpha(c)) {
        cut(less_than_, Place::tag);
        start_tag_opened(false);
        // The letter is not consumed, so that append_name picks it up as the first of the name.
        state_ = State::tag_name;
      } else if (c == '?') {
        cut(less_than_, Place::comment);
        state_ = State::bogus_comment;
      } else {
        state_ = State::data;  // the "<" is text
      }
      return;
    case State::end_tag_open:
      if (is_ascii_alpha(c)) {
        cut(less_than_, Place::tag);
        start_tag_opened(true);
        state_ = State::tag_name;
      } else if (c == '>') {
        // "</>" is dropped: markup all the same, between two pieces of text.
        cut(less_than_, Place::tag);
        ++pos_;
        state_ = State::data;
        cut(pos_, text_place_);
      } else {
        cut(less_than_, Place::comment);
        state_ = State::bogus_comment;
      }
      return;
    case State::tag_name:
      if (is_ascii_whitespace(c)) {
        ++pos_;
        state_ = State::before_attribute_name;
      } else if (c == '/') {
        ++pos_;
        state_ = State::self_closing_start_tag;
      } else if (c == '>') {
        emit_tag(++pos_);
      } else {
        pos_ = append_name(tag_name_, false);
      }
      return;

    case State::rcdata_less_than_sign:
    case State::rawtext_less_than_sign:
      if (c == '/') {
        ++pos_;
        temporary_buffer_.clear();
        state_ = state_ == State::rcdata_less_than_sign ? State::rcdata_end_tag_open : State::rawtext_end_tag_open;
      } else {
        // Leaves c for the text state to read again, so that in "<</title>" the second "<" is
        // still noticed.
        state_ = state_ == State::rcdata_less_than_sign ? State::rcdata : State::rawtext;
      }
      return;
    case State::rcdata_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::rcdata_end_tag_name : State::rcdata;
      return;
    case State::rawtext_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::rawtext_end_tag_name : State::rawtext;
      return;
    case State::rcdata_end_tag_name:
      end_tag_name(c, State::rcdata);
      return;
    case State::rawtext_end_tag_name:
      end_tag_name(c, State::rawtext);
      return;

    case State::script_data_less_than_sign:
      if (c == '/') {
        ++pos_;
        temporary_buffer_.clear();
        state_ = State::script_data_end_tag_open;
      } else if (c == '!') {
        ++pos_;
        state_ = State::script_data_escape_start;
      } else {
        state_ = State::script_data;
      }
      return;
    case State::script_data_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::script_data_end_tag_name : State::script_data;
      return;
    case State::script_data_end_tag_name:
      end_tag_name(c, State::script_data);
      return;
    case State::script_data_escape_start:
    case State::script_data_escape_start_dash:
      if (c == '-') {
        ++pos_;
        // The second dash leads straight to the dash-dash state, so a ">" right after "<!--" ends
        // the escape at once.
        state_ = state_ == State::script_data_escape_start ? State::script_data_escape_start_dash
                                                           : State::script_data_escaped_dash_dash;
      } else {
        state_ = State::script_data;
      }
      return;
    case State::script_data_escaped:
    case State::script_data_escaped_dash:
    case State::script_data_escaped_dash_dash:
      ++pos_;
      if (c == '-') {
        state_ = state_ == State::script_data_escaped ? State::script_data_escaped_dash
                                                      : State::script_data_escaped_dash_dash;
      } else if (c == '<') {
        // Recorded here as well, because "</script>" still ends the element while the script is
        // escaped once.
        less_than_ = pos_ - 1;
        state_ = State::script_data_escaped_less_than_sign;
      } else if (c == '>' && state_ == State::script_data_escaped_dash_dash) {
        state_ = State::script_data;
      } else {
        state_ = State::script_data_escaped;
      }
      return;
    case State::script_data_escaped_less_than_sign:
      // Emptied for both ways on: the name of an end tag, or the name that may begin a double
      // escape.
      temporary_buffer_.clear();
      if (c == '/') {
        ++pos_;
        state_ = State::script_data_escaped_end_tag_open;
      } else if (is_ascii_alpha(c)) {
        state_ = State::script_data_double_escape_start;
      } else {
        state_ = State::script_data_escaped;
      }
      return;
    case State::script_data_escaped_end_tag_open:
      state_ = is_ascii_alpha(c) ? State::script_data_escaped_end_tag_name : State::script_data_escaped;
      return;
    case State::script_data_escaped_end_tag_name:
      end_tag_name(c, State::script_data_escaped);
      return;
    case State::script_data_double_escape_start:
    case State::script_data_double_escape_end:
      // In "<!--<script></script>-->" the inner "<script>" enters the double escape, and the
      // "</script>" only leads back to the single one. The script element stays open until another
      // end tag.
      if (is_ascii_whitespace(c) || c == '/' || c == '>') {
        ++pos_;
        const bool script = temporary_buffer_ == "script";
        if (state_ == State::script_data_double_escape_start) {
          state_ = script ? State::script_data_double_escaped : State::script_data_escaped;
        } else {
          state_ = script ? State::script_data_escaped : State::script_data_double_escaped;
        }
      } else if (is_ascii_alpha(c)) {
        ++pos_;
        temporary_buffer_ += to_ascii_lower(c);
      } else {
        state_ = state_ == State::script_data_double_escape_start ? State::script_data_escaped
                                                                  : State::script_data_double_escaped;
      }
      return;
    case State::script_data_double_escaped:
    case State::script_data_double_escaped_dash:
    case State::script_data_double_escaped_dash_dash:
      ++pos_;
      if (c == '-') {
        state_ = state_ == State::script_data_double_escaped ? State::script_data_double_escaped_dash
                                                             : State::script_data_double_escaped_dash_dash;
      } else if (c == '<') {
        // less_than_ is not recorded: no end tag can be cut from inside a double escape.
        state_ = State::script_data_double_escaped_less_than_sign;
      } else if (c == '>' && state_ == State::script_data_double_escaped_dash_dash) {
        state_ = State::script_data;
      } else {
        state_ = State::script_data_double_escaped;
      }
      return;
    case State::script_data_double_escaped_less_than_sign:
      if (c == '/') {
        ++pos_;
        temporary_buffer_.clear();
        state_ = State::script_data_double_escape_end;
      } else {
        state_ = State::script_data_double_escaped;
      }
      return;

    case State::before_attribute_name:
      if (is_ascii_whitespace(c)) {
        while (++pos_ < page_.size() && is_ascii_whitespace(page_[pos_])) {
        }
      } else if (c == '/' || c == '>') {
        state_ = State::after_attribute_name;
      } else {
        attribute_name_.clear();
        // A "=" where a name should begin is the first character of that name: "<a =x=1>" has an
        // attribute called "=x".
        if (c == '=') {
          ++pos_;
          attribute_name_ += c;
        }
        state_ = State::attribute_name;
      }
      return;
    case State::attribute_name:
      if (is_ascii_whitespace(c) || c == '/' || c == '>') {
        // An attribute without a value ends here and must be reported as well, before its name is
        // cleared for the next one.
        attribute_name_done();
        state_ = State::after_attribute_name;
      } else if (c == '=') {
        ++pos_;
        attribute_name_done();
        state_ = State::before_attribute_value;
      } else {
        pos_ = append_name(attribute_name_, true);
      }
      return;
    case State::after_attribute_name:
      if (is_ascii_whitespace(c)) {
        ++pos_;
      } else if (c == '/') {
        ++pos_;
        state_ = State::self_closing_start_tag;
      } else if (c == '=') {
        ++pos_;
        state_ = State::before_attribute_value;
      } else if (c == '>') {
        ++pos_;
        emit_tag(pos_);
      } else {
        attribute_name_.clear();
        state_ = State::attribute_name;
      }
      return;
    case State::before_attribute_value:
      if (is_ascii_whitespace(c)) {
        ++pos_;
      } else if (c == '>') {
        // In "<a href=>" the tag ends without a value, so no attribute piece is begun.
        ++pos_;
        emit_tag(pos_);
      } else {
        // The opening quote stays with the tag, as the closing one does, so the attribute piece
        // holds the value's bytes alone.
        if (c == '"' || c == '\'') ++pos_;
        cut(pos_, Place::attribute);
        attribute_value_begin_ = pos_;
        state_ = c == '"'    ? State::attribute_value_double_quoted
                 : c == '\'' ? State::attribute_value_single_quoted
                             : State::attribute_value_unquoted;
      }
      return;
    case State::attribute_value_double_quoted:
    case State::attribute_value_single_quoted:
      pos_ = find(state_ == State::attribute_value_double_quoted ? '"' : '\'');
      if (pos_ == page_.size()) return;
      attribute_value_done(pos_);
      // The post-increment cuts before the closing quote and then steps over it.
      cut(pos_++, Place::tag);
      state_ = State::after_attribute_value_quoted;
      return;
    case State::attribute_value_unquoted:
      // A "/" does not end an unquoted value: in "<g a=/>" the value is "/" and the tag is not
      // self-closing.
      if (is_ascii_whitespace(c) || c == '>') {
        attribute_value_done(pos_);
        cut(pos_++, Place::tag);
        if (c == '>') {
          emit_tag(pos_);
        } else {
          state_ = State::before_attribute_name;
        }
      } else {
        while (++pos_ < page_.size() && !is_ascii_whitespace(page_[pos_]) && page_[pos_] != '>') {
        }
      }
      return;
    case State::after_attribute_value_quoted:
      if (is_ascii_whitespace(c)) {
        ++pos_;
        state_ = State::before_attribute_name;
      } else if (c == '/') {
        ++pos_;
        state_ = State::self_closing_start_tag;
      } else if (c == '>') {
        ++pos_;
        emit_tag(pos_);
      } else {
        // In a="x"b="y" the second attribute begins without white space; c is read again as the
        // start of its name.
        state_ = State::before_attribute_name;
      }
      return;
    case State::self_closing_start_tag:
      if (c == '>') {
        ++pos_;
        // Must be set before emit_tag, which decides by it whether a foreign element is pushed. A
        // "/" not directly followed by ">" is passed over.
        self_closing_ = true;
        emit_tag(pos_);
      } else {
        state_ = State::before_attribute_name;
      }
      return;

    case State::bogus_comment:
      pos_ = find('>');
      if (pos_ == page_.size()) return;
      ++pos_;
      // The data range is empty on purpose, so "<!email_off>" is a comment but does not switch the
      // flag.
      emit_comment(pos_, pos_, pos_);
      return;
    case State::markup_declaration_open: {
      const std::string_view rest = page_.substr(pos_);
      if (rest.substr(0, 2) == "--") {
        pos_ += 2;
        comment_data_begin_ = pos_;
        state_ = State::comment_start;
      } else if (equals_ignoring_case(rest.substr(0, 7), "doctype")) {
        pos_ += 7;
        // Set directly, without a cut: the mark already stands at the "<", so the whole
        // declaration from there on takes this place. The CDATA case below relies on the same
        // thing.
        place_ = Place::doctype;
        state_ = State::doctype;
      } else if (rest.substr(0, 7) == "[CDATA[" && in_foreign_content()) {
        pos_ += 7;
        place_ = Place::cdata_section;
        state_ = State::cdata_section;
      } else {
        state_ = State::bogus_comment;
      }
      return;
    }
    case State::comment_start:
    case State::comment_start_dash:
      if (c == '-') {
        ++pos_;
        state_ = state_ == State::comment_start ? State::comment_start_dash : State::comment_end;
      } else if (c == '>') {
        ++pos_;
        // "<!-->" and "<!--->" are complete comments with no data.
        emit_comment(comment_data_begin_, comment_data_begin_, pos_);
      } else {
        state_ = State::comment;
      }
      return;
    case State::comment:
      while (pos_ < page_.size() && page_[pos_] != '-' && page_[pos_] != '<') ++pos_;
      if (pos_ == page_.size()) return;
      // A "<" matters because of "<!--" inside a comment: its dashes can belong to the end, so
      // that "<!-- a <!-->" is closed by its last three characters.
      state_ = page_[pos_++] == '-' ? State::comment_end_dash : State::comment_less_than_sign;
      return;
    case State::comment_less_than_sign:
      if (c == '!') {
        ++pos_;
        state_ = State::comment_less_than_sign_bang;
      } else if (c == '<') {
        ++pos_;
      } else {
        state_ = State::comment;
      }
      return;
    case State::comment_less_than_sign_bang:
      if (c == '-') {
        ++pos_;
        state_ = State::comment_less_than_sign_bang_dash;
      } else {
        state_ = State::comment;
      }
      return;
    case State::comment_less_than_sign_bang_dash:
      if (c == '-') {
        ++pos_;
        state_ = State::comment_less_than_sign_bang_dash_dash;
      } else {
        // One dash has been seen already, so c is judged as the character after a single dash.
        state_ = State::comment_end_dash;
      }
      return;
    case State::comment_less_than_sign_bang_dash_dash:
      state_ = State::comment_end;
      return;
    case State::comment_end_dash:
      if (c == '-') {
        ++pos_;
        state_ = State::comment_end;
      } else {
        state_ = State::comment;
      }
      return;
    case State::comment_end:
      if (c == '>') {
        ++pos_;
        // Takes off the three bytes of "-->". For "<!--email_off-->" at offset 0 the data begins
        // at 4, pos_ is 16 and the data ends at 13, which leaves "email_off".
        emit_comment(comment_data_begin_, pos_ - 3, pos_);
      } else if (c == '!') {
        ++pos_;
        state_ = State::comment_end_bang;
      } else if (c == '-') {
        // Further dashes keep the end in reach: "--->" closes too, and the extra dash counts as
        // data.
        ++pos_;
      } else {
        state_ = State::comment;
      }
      return;
    case State::comment_end_bang:
      if (c == '-') {
        ++pos_;
        state_ = State::comment_end_dash;
      } else if (c == '>') {
        ++pos_;
        // The ending "--!>" is four bytes long, one more than the usual one.
        emit_comment(comment_data_begin_, pos_ - 4, pos_);
      } else {
        state_ = State::comment;
      }
      return;

    case State::doctype:
      // The first ">" ends the doctype, even one inside a quoted identifier.
      pos_ = find('>');
      if (pos_ == page_.size()) return;
      ++pos_;
      state_ = State::data;
      cut(pos_, text_place_);
      return;

    case State::cdata_section:
      pos_ = find(']');
      if (pos_ == page_.size()) return;
      ++pos_;
      state_ = State::cdata_section_bracket;
      return;
    case State::cdata_section_bracket:
      if (c == ']') {
        ++pos_;
        state_ = State::cdata_section_end;
      } else {
        state_ = State::cdata_section;
      }
      return;
    case State::cdata_section_end:
      if (c == ']') {
        // With "]]]>" the last two brackets close the section, so a further "]" stays in this
        // state.
        ++pos_;
      } else if (c == '>') {
        ++pos_;
        state_ = State::data;
        cut(pos_, text_place_);
      } else {
        state_ = State::cdata_section;
      }
      return;
  }
}

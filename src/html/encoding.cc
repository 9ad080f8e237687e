#include "encoding.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/ascii.h"
#include "core/utf8.h"

namespace {

struct Label {
  std::string_view label, name;
};

constexpr Label labels[] = {
#include "encoding-labels.inc"
};

// White space as the prescan knows it: ASCII white space and "/".
bool is_space_or_slash(char c) {
  return is_ascii_whitespace(c) || c == '/';
}

// "Get an attribute", over the bytes; nullopt once they run out, which ends
// the prescan.
struct Attribute {
  std::string name, value;
};

class Prescan {
 public:
  explicit Prescan(std::string_view bytes) : bytes_(bytes) {}
  std::string_view run();

 private:
  bool at_end() const { return position_ >= bytes_.size(); }
  bool starts_with(std::string_view lower) const {
    return starts_with_ignoring_case(bytes_.substr(position_), lower);
  }
  // Moves to the next byte that is c, or to the end.
  void advance_to(char c) {
    const std::size_t found = bytes_.find(c, position_);
    position_ = found == std::string_view::npos ? bytes_.size() : found;
  }
  std::optional<std::optional<Attribute>> get_an_attribute();
  bool read_value(Attribute& attribute);
  std::optional<std::string_view> meta();
  bool skip_attributes();

  std::string_view bytes_;
  std::size_t position_ = 0;
};

// The attribute at the position, nullopt inside if there is none ("Get an
// attribute" returning nothing); nullopt outside if the bytes ran out.
std::optional<std::optional<Attribute>> Prescan::get_an_attribute() {
  while (!at_end() && is_space_or_slash(bytes_[position_])) ++position_;
  if (at_end()) return std::nullopt;
  if (bytes_[position_] == '>') return std::optional<Attribute>();
  Attribute attribute;
  for (;; ++position_) {
    if (at_end()) return std::nullopt;
    const char c = bytes_[position_];
    if (c == '=' && !attribute.name.empty()) {
      ++position_;
      if (!read_value(attribute)) return std::nullopt;
      return std::optional<Attribute>(attribute);
    }
    if (is_ascii_whitespace(c)) break;
    if (c == '/' || c == '>') return std::optional<Attribute>(attribute);
    attribute.name.push_back(to_ascii_lower(c));
  }
  // Spaces: "=" after white space still gives a value.
  while (!at_end() && is_ascii_whitespace(bytes_[position_])) ++position_;
  if (at_end()) return std::nullopt;
  if (bytes_[position_] != '=') return std::optional<Attribute>(attribute);
  ++position_;
  if (!read_value(attribute)) return std::nullopt;
  return std::optional<Attribute>(attribute);
}

// The value after the "=": quoted, or up to white space or ">".  False if
// the bytes ran out.
bool Prescan::read_value(Attribute& attribute) {
  while (!at_end() && is_ascii_whitespace(bytes_[position_])) ++position_;
  if (at_end()) return false;
  const char first = bytes_[position_];
  if (first == '"' || first == '\'') {
    for (++position_; !at_end(); ++position_) {
      if (bytes_[position_] == first) {
        ++position_;
        return true;
      }
      attribute.value.push_back(to_ascii_lower(bytes_[position_]));
    }
    return false;
  }
  if (first == '>') return true;
  for (; !at_end(); ++position_) {
    const char c = bytes_[position_];
    if (is_ascii_whitespace(c) || c == '>') return true;
    attribute.value.push_back(to_ascii_lower(c));
  }
  return false;
}

// "The algorithm for extracting a character encoding from a meta element",
// over a content attribute's value.
std::string_view encoding_from_content(std::string_view content) {
  for (std::size_t position = 0;;) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = position; i + 7 <= content.size(); ++i) {
      if (starts_with_ignoring_case(content.substr(i), "charset")) {
        found = i;
        break;
      }
    }
    if (found == std::string_view::npos) return {};
    std::size_t i = found + 7;
    while (i < content.size() && is_ascii_whitespace(content[i])) ++i;
    if (i >= content.size() || content[i] != '=') {
      position = i;  // just before that character: the loop looks again from it
      continue;
    }
    ++i;
    while (i < content.size() && is_ascii_whitespace(content[i])) ++i;
    if (i >= content.size()) return {};
    if (content[i] == '"' || content[i] == '\'') {
      const std::size_t close = content.find(content[i], i + 1);
      if (close == std::string_view::npos) return {};
      return encoding_for_label(content.substr(i + 1, close - i - 1));
    }
    std::size_t end = i;
    while (end < content.size() && !is_ascii_whitespace(content[end]) && content[end] != ';') ++end;
    return encoding_for_label(content.substr(i, end - i));
  }
}

// The attributes of a <meta>, from after its name: the encoding it
// declares, empty if none; nullopt if the bytes ran out.
std::optional<std::string_view> Prescan::meta() {
  std::vector<std::string> names;
  bool got_pragma = false;
  std::optional<bool> need_pragma;
  std::string_view charset;
  for (;;) {
    const std::optional<std::optional<Attribute>> attribute = get_an_attribute();
    if (!attribute) return std::nullopt;
    if (!*attribute) break;
    const Attribute& a = **attribute;
    if (std::find(names.begin(), names.end(), a.name) != names.end()) continue;
    names.push_back(a.name);
    if (a.name == "http-equiv") {
      got_pragma = got_pragma || a.value == "content-type";
    } else if (a.name == "content") {
      const std::string_view found = encoding_from_content(a.value);
      if (!found.empty() && charset.empty()) {
        charset = found;
        need_pragma = true;
      }
    } else if (a.name == "charset") {
      charset = encoding_for_label(a.value);
      need_pragma = false;
    }
  }
  if (!need_pragma || (*need_pragma && !got_pragma) || charset.empty()) return std::string_view();
  if (charset == "utf-16be" || charset == "utf-16le") return std::string_view("utf-8");
  if (charset == "x-user-defined") return std::string_view("windows-1252");
  return charset;
}

// Past the attributes of any other tag; false if the bytes ran out.
bool Prescan::skip_attributes() {
  while (!at_end() && !is_ascii_whitespace(bytes_[position_]) && bytes_[position_] != '>') ++position_;
  for (;;) {
    const std::optional<std::optional<Attribute>> attribute = get_an_attribute();
    if (!attribute) return false;
    if (!*attribute) return true;
  }
}

std::string_view Prescan::run() {
  for (; !at_end(); ++position_) {
    if (starts_with("<!--")) {
      // The "-->" may share its dashes with the "<!--": "<!-->" ends there.
      const std::size_t end = bytes_.find("-->", position_ + 2);
      if (end == std::string_view::npos) return {};
      position_ = end + 2;
    } else if (starts_with("<meta") && position_ + 5 < bytes_.size() && is_space_or_slash(bytes_[position_ + 5])) {
      position_ += 5;
      const std::optional<std::string_view> found = meta();
      if (!found) return {};
      if (!found->empty()) return *found;
    } else if (bytes_[position_] == '<' && position_ + 1 < bytes_.size() &&
               (is_ascii_alpha(bytes_[position_ + 1]) ||
                (bytes_[position_ + 1] == '/' && position_ + 2 < bytes_.size() && is_ascii_alpha(bytes_[position_ + 2])))) {
      if (!skip_attributes()) return {};
    } else if (starts_with("<!") || starts_with("</") || starts_with("<?")) {
      advance_to('>');
    }
  }
  return {};
}

}  // namespace

std::string_view encoding_for_label(std::string_view label) {
  std::string lower(strip_ascii_whitespace(label));
  for (char& c : lower) c = to_ascii_lower(c);
  const Label* end = std::end(labels);
  const Label* found = std::lower_bound(std::begin(labels), end, std::string_view(lower),
                                        [](const Label& entry, std::string_view key) { return entry.label < key; });
  return found != end && found->label == lower ? found->name : std::string_view();
}

std::string_view prescan_encoding(std::string_view page) {
  return Prescan(page.substr(0, 1024)).run();
}

PageEncoding page_encoding(std::string_view page, std::string_view given_label) {
  if (page.substr(0, 3) == "\xef\xbb\xbf") return {"utf-8", EncodingSource::byte_order_mark};
  const std::string_view declared = prescan_encoding(page);
  if (!declared.empty()) return {declared, EncodingSource::meta};
  if (!given_label.empty()) return {encoding_for_label(given_label), EncodingSource::given};
  if (!is_valid_utf8(page)) return {"windows-1252", EncodingSource::not_utf8};
  return {"utf-8", EncodingSource::default_utf8};
}

ByteEncoding byte_encoding(std::string_view name) {
  if (name == "utf-8") return ByteEncoding::utf8;
  if (name == "windows-1252") return ByteEncoding::windows_1252;
  return ByteEncoding::unread;
}

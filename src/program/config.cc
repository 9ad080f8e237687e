/*
 * Finds the veilmark.json that governs an operand, reads it, and merges it with the command line
 * into the Settings a run uses. SettingsCache::for_operand turns the operand into a folder,
 * find_config climbs from there, and parse_config checks the JSON before ConfigReader takes the
 * members from it. for_folder then lets the command line's lists replace the file's, and checks
 * what is left. Failures travel up as false or null with the words in *error. Settings are cached
 * by configuration file and by folder, and the pointers handed out belong to the cache.
 */
#include "config.h"

#include <cerrno>
#include <cstdio>

#include "find/page.h"
#include "json/json_text.h"
#include "platform/error_words.h"
#include "platform/files.h"
#include "platform/walk.h"

namespace {

bool is_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// On Windows "C:\list.txt" and "\list.txt" are absolute, but "C:list.txt" is not.
bool is_absolute(std::string_view path) {
  if (!path.empty() && is_separator(path[0])) return true;
#ifdef _WIN32
  return path.size() > 2 && path[1] == ':' && is_separator(path[2]);
#else
  return false;
#endif
}

// Works on the text of the path alone: "a/b/" and "a//b" give "a", "/b" gives "/", and a bare "b"
// gives ".". Stopping at 1 keeps the root's own separator.
std::string folder_of(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && is_separator(path[end - 1])) --end;
  std::size_t slash = end;
  while (slash > 0 && !is_separator(path[slash - 1])) --slash;
  if (slash == 0) return ".";
  while (slash > 1 && is_separator(path[slash - 1])) --slash;
  return path.substr(0, slash);
}

// The folder above: "a/b" → "a" → "." → ".." → "../..", and "/" → "/..",
// which is "/" again.
std::string parent_of(const std::string& folder) {
  std::size_t end = folder.size();
  while (end > 1 && is_separator(folder[end - 1])) --end;
  const std::string trimmed = folder.substr(0, end);
  std::size_t slash = end;
  while (slash > 0 && !is_separator(trimmed[slash - 1])) --slash;
  const std::string_view last = std::string_view(trimmed).substr(slash);
  // A last part of "." or ".." names no folder that could be cut off to go up: cutting ".." from
  // "../.." would lead back down to "..". So another ".." is added instead.
  if (last == "." || last == ".." || last.empty()) return trimmed == "." ? ".." : join_path(trimmed, "..");
  return folder_of(trimmed);
}

// The members of the configuration object, read from a text that
// read_json_text found valid, its strings in order.
class ConfigReader {
 public:
  // The reader keeps a view and two references, so the text, the JSON result and the name must all
  // outlive it.
  ConfigReader(std::string_view text, const JsonText& json, const std::string& name)
      : text_(text), json_(json), name_(name) {}

  bool read(ConfigFile* config, std::string* error);

 private:
  void ws() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool fail(std::size_t at, const std::string& what, std::string* error) {
    *error = name_ + ":" + std::to_string(LineCounter(text_).at(at).line) + ": " + what;
    return false;
  }
  // The string at at_, decoded, at_ then after its closing quote.
  std::string string() {
    while (json_.strings[next_].begin != at_ + 1) ++next_;
    // A JsonString runs from just after the opening quote to the closing one. In {"allow": [] }
    // the key's quote is at 1, its begin is 2 and its end 7, so at_ moves on to 8. next_ only goes
    // forward, so strings must be taken in the order of the text.
    const JsonString string = json_.strings[next_++];
    at_ = string.end + 1;
    return decode_json_string(text_, string).text;
  }
  bool strings(const std::string& key, std::vector<std::string>* values, std::string* error);

  std::string_view text_;
  const JsonText& json_;
  const std::string& name_;
  std::size_t at_ = 0, next_ = 0;
};

// Expects at_ on the value's first character and leaves it after the closing bracket. An element
// that is not a string is reported at its own line, not at the array's.
bool ConfigReader::strings(const std::string& key, std::vector<std::string>* values, std::string* error) {
  const std::string must = "'" + key + "' must be an array of strings";
  if (text_[at_] != '[') return fail(at_, must, error);
  ++at_;
  // The characters are read without a bounds check, which holds only because the JSON was found
  // valid: the closing bracket must come, and a comma is always followed by an element.
  for (ws(); text_[at_] != ']'; ws()) {
    if (text_[at_] == ',') {
      ++at_;
      ws();
    }
    if (text_[at_] != '"') return fail(at_, must, error);
    values->push_back(string());
  }
  ++at_;
  return true;
}

bool ConfigReader::read(ConfigFile* config, std::string* error) {
  // The byte order mark is stepped over, not cut off, so that at_ still matches the offsets in
  // json_.strings and the line counts.
  if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
  ws();
  if (text_[at_] != '{') return fail(at_, "not a JSON object", error);
  ++at_;
  for (ws(); text_[at_] != '}'; ws()) {
    if (text_[at_] == ',') {
      ++at_;
      ws();
    }
    const std::size_t key_at = at_;
    const std::string key = string();
    ws();
    ++at_;  // ':'
    ws();
    const std::size_t value_at = at_;
    if (key == "exclude") {
      config->has_exclude = true;
      if (!strings(key, &config->exclude, error)) return false;
    } else if (key == "allow") {
      config->has_allow = true;
      if (!strings(key, &config->allow, error)) return false;
    } else if (key == "allowFile") {
      if (text_[at_] != '"') return fail(value_at, "'allowFile' must be a string", error);
      const std::string file = string();
      if (file.empty()) return fail(value_at, "'allowFile' is empty", error);
      // A relative path is taken from the configuration file's folder, not the current one:
      // "published.txt" in "site/veilmark.json" becomes "site/published.txt".
      config->allow_file = is_absolute(file) ? file : join_path(folder_of(name_), file);
    } else if (key == "referencesOnly") {
      if (text_.substr(at_, 4) != "true" && text_.substr(at_, 5) != "false")
        return fail(value_at, "'referencesOnly' must be true or false", error);
      config->has_references_only = true;
      // The test above leaves only true and false, so the first letter decides, and at_ moves past
      // 4 or 5 characters.
      config->references_only = text_[at_] == 't';
      at_ += config->references_only ? 4 : 5;
    } else {
      return fail(key_at, "unknown key '" + key + "' (exclude, allow, allowFile, referencesOnly)", error);
    }
  }
  return true;
}

bool check_glob(std::string_view pattern, const std::string& where, Glob* glob, std::string* error) {
  std::string why;
  if (Glob::parse(pattern, glob, &why)) return true;
  *error = where + " pattern '" + std::string(pattern) + "': " + why;
  return false;
}

// Asks for no more than an '@' somewhere; where becomes the start of the message.
bool check_address(std::string_view address, const std::string& where, std::string* error) {
  if (address.find('@') != std::string_view::npos) return true;
  *error = where + " address '" + std::string(address) + "': no '@'";
  return false;
}

// One address a line; blank lines and lines that begin with "#" are none.
bool read_allow_file(const std::string& name, AllowedAddresses* allowed, std::string* error) {
  Bytes file;
  if (std::string why; !read_file(name.c_str(), &file, &why)) {
    *error = name + ": " + why;
    return false;
  }
  const std::string_view text = file;
  std::size_t line = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(begin, end - begin);
    begin = end + 1;
    // Counted before blank lines and comments are skipped, so a bad third line is reported as
    // "published.txt:3: invalid address" whatever the first two hold.
    ++line;
    while (!entry.empty() && (entry.back() == '\r' || entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    // Tested after trimming, so an indented "#" begins a comment too, and a line of spaces is
    // blank.
    if (entry.empty() || entry.front() == '#') continue;
    if (!check_address(entry, name + ":" + std::to_string(line) + ": invalid", error)) return false;
    allowed->add(entry);
  }
  return true;
}

}  // namespace

bool parse_config(std::string_view text, const std::string& name, ConfigFile* config, std::string* error) {
  *config = ConfigFile();
  // Set before anything can fail; for_folder uses this name as its cache key and in its messages.
  config->name = name;
  const JsonText json = read_json_text(text);
  if (!json.valid) {
    const LineColumn at = LineCounter(text).at(json.error.at);
    *error = name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
             ": not valid JSON: " + std::string(json.error.what);
    return false;
  }
  return ConfigReader(text, json, name).read(config, error);
}

std::string config_folder(const char* operand) {
  const std::string given = operand;
  // An operand that does not exist is treated as a file, so the search starts in the folder it
  // would be in.
  return given == "-" ? "." : is_folder(operand) ? given : folder_of(given);
}

bool find_config(const std::string& start, ConfigFile* config, std::string* error) {
  *config = ConfigFile();
  std::string folder = start;
  // A chain of "/.." ends at the root, whose parent is itself.
  for (int depth = 0; depth < 4096; ++depth) {
    const std::string name = join_path(folder, config_name);
    if (FILE* file = open_for_reading(name.c_str()); file != nullptr) {
      std::fclose(file);
      Bytes text;
      std::string why;
      if (!read_file(name.c_str(), &text, &why)) {
        *error = name + ": " + why;
        return false;
      }
      return parse_config(text, name, config, error);
    } else if (errno != ENOENT && errno != ENOTDIR) {
      *error = name + ": " + error_words(errno);
      return false;
    }
    const std::string parent = parent_of(folder);
    const std::string identity = file_identity(folder.c_str());
    // At the root, "/" and "/.." have the same identity, which ends the climb. An empty identity
    // means that the folder itself cannot be examined. Both count as finding no configuration,
    // with config->name left empty.
    if (identity.empty() || identity == file_identity(parent.c_str())) return true;
    folder = parent;
  }
  return true;
}

std::string usage_error_in_lists(const Options& options, const char* exclude, const char* allow) {
  std::string error;
  // Only scratch space: the patterns are parsed here for their errors, and for_folder parses them
  // again to keep them. Allow files are not opened here.
  Glob glob;
  for (const char* pattern : options.excludes) {
    if (!check_glob(pattern, std::string("invalid ") + exclude, &glob, &error)) return error;
  }
  for (const char* address : options.allows) {
    if (!check_address(address, std::string("invalid ") + allow, &error)) return error;
  }
  return "";
}

const Settings* SettingsCache::for_operand(const char* operand, std::string* error) {
  const std::string folder = config_folder(operand);
  const Settings*& of_folder = by_folder_[folder];
  // A failure leaves null in the map, so the next operand in the folder searches again and gets
  // its own *error.
  if (of_folder == nullptr) of_folder = for_folder(folder, error);
  return of_folder;
}

const Settings* SettingsCache::for_folder(const std::string& folder, std::string* error) {
  ConfigFile config;
  if (!find_config(folder, &config, error)) return nullptr;
  // Folders whose search finds no file share one entry, under the empty name. The reference stays
  // good while the settings are built, as nothing else is put into the map meanwhile.
  std::unique_ptr<Settings>& cached = by_config_[config.name];
  if (cached != nullptr) return cached.get();
  auto settings = std::make_unique<Settings>();
  settings->config = config.name;
  // Also true when the file has no "exclude", in which case the loop below may have nothing to
  // add.
  const bool own_excludes = !options_.excludes.empty() || !config.has_exclude;
  // Either option sets aside both of the file's members: with --allow alone, the file's
  // "allowFile" is not even read.
  const bool own_allows = !options_.allows.empty() || !options_.allow_files.empty();
  Glob glob;
  if (own_excludes) {
    for (const char* pattern : options_.excludes) {
      if (!check_glob(pattern, "invalid --exclude", &glob, error)) return nullptr;
      settings->excludes.push_back(std::move(glob));
      settings->patterns.emplace_back(pattern);
    }
  } else {
    for (const std::string& pattern : config.exclude) {
      if (!check_glob(pattern, config.name + ": invalid 'exclude'", &glob, error)) return nullptr;
      settings->excludes.push_back(std::move(glob));
      settings->patterns.push_back(pattern);
    }
  }
  std::vector<std::string> addresses, files;
  if (own_allows) {
    addresses.assign(options_.allows.begin(), options_.allows.end());
    files.assign(options_.allow_files.begin(), options_.allow_files.end());
  } else {
    addresses = config.allow;
    if (!config.allow_file.empty()) files.push_back(config.allow_file);
  }
  const std::string where = own_allows ? "invalid --allow" : config.name + ": invalid 'allow'";
  for (const std::string& address : addresses) {
    if (!check_address(address, where, error)) return nullptr;
    settings->allowed.add(address);
  }
  for (const std::string& file : files) {
    if (!read_allow_file(file, &settings->allowed, error)) return nullptr;
  }
  settings->references_only = options_.references_only || config.references_only;
  // Stored only once every pattern, address and allow file has passed, so half-built settings
  // never reach the cache.
  cached = std::move(settings);
  return cached.get();
}

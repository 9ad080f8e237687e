// A site's settings for veilmark-page: veilmark.json, found in the folder
// operand or the nearest of its parents, and the command line over it.
//
//   {"exclude": ["**/drafts/**"], "allow": ["press@example.org"],
//    "allowFile": "published.txt", "referencesOnly": false}
//
// A list given on the command line replaces the file's (--exclude its
// "exclude"; --allow or --allow-file both "allow" and "allowFile"), and
// --references-only turns it on whatever the file says.
#ifndef VEILMARK_PAGE_CONFIG_H_
#define VEILMARK_PAGE_CONFIG_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "find/allowed.h"
#include "glob.h"
#include "options.h"

constexpr const char config_name[] = "veilmark.json";

// What veilmark.json says, its allowFile's path joined to the file's folder.
struct ConfigFile {
  std::string name;  // as found ("site/veilmark.json"); empty for none
  bool has_exclude = false, has_allow = false, has_references_only = false;
  std::vector<std::string> exclude, allow;
  std::string allow_file;  // empty for none
  bool references_only = false;
};

// Reads the text of the configuration file under the name, which is
// also the folder its allowFile is relative to.  False with *error naming
// the file, its line and the key: "veilmark.json:3: unknown key 'exlude'".
bool parse_config(std::string_view text, const std::string& name, ConfigFile* config, std::string* error);

// The folder where the search for an operand's veilmark.json starts: a
// folder operand itself, a file's folder, the current one for standard
// input ("-").
std::string config_folder(const char* operand);

// The nearest veilmark.json to the folder: in it and then in its parents up
// to the file system's root.  None is no trouble; one that cannot be read
// or parsed is.
bool find_config(const std::string& folder, ConfigFile* config, std::string* error);

// The patterns and addresses of the command line checked as a usage
// error: "invalid --exclude pattern '[a': a '[' that is not closed", the
// lists named as the caller names them (a plug-in's "exclude" and "allow").
std::string usage_error_in_lists(const Options& options, const char* exclude = "--exclude",
                                 const char* allow = "--allow");

// What a file of the run is read with.
struct Settings {
  std::string config;  // the name of its veilmark.json, which is not read as a site's file; empty for none
  std::vector<Glob> excludes;
  std::vector<std::string> patterns;  // the excludes as written
  AllowedAddresses allowed;
  bool references_only = false;
};

// The settings of the file or folder operand, from the command line and
// its veilmark.json, each configuration file read once.
class SettingsCache {
 public:
  explicit SettingsCache(const Options& options) : options_(options) {}
  // Null with *error for a configuration file or an allow file that cannot
  // be read, or that holds what it may not.
  const Settings* for_operand(const char* operand, std::string* error);

 private:
  const Settings* for_folder(const std::string& folder, std::string* error);

  const Options& options_;
  std::map<std::string, std::unique_ptr<Settings>> by_config_;
  // The files of a folder share its search, which a run of a shell's
  // *.html would otherwise make for each.
  std::map<std::string, const Settings*> by_folder_;
};

#endif  // VEILMARK_PAGE_CONFIG_H_

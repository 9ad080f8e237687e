// The page module's calls for the npm package's program and plug-ins:
// veilmark-page itself, run over the JavaScript host's files and streams
// (host.h); the seed that SOURCE_DATE_EPOCH gives; and a built site's files
// hidden in place, walked and replaced as veilmark-page -i does it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "find/rewrite.h"
#include "html/encoding.h"
#include "page_calls.h"
#include "platform/error_words.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "program/options.h"
#include "program/program.h"
#include "program/site.h"
#include "program/sniff.h"
#include "result.h"

namespace {

// What write puts on a memory stream, as a string; false when memory ran out.
bool written_string(const std::function<void(FILE*)>& write, std::string* text) {
  Result* result = written_result([&](FILE* out) {
    write(out);
    return 0u;
  });
  const bool made = result != nullptr && result->status == ok;
  if (made) text->assign(result->data, result->size);
  veilmark_result_free(result);
  return made;
}

// The name of a file under the folder, as the plug-ins report it: the path
// from the folder on.
std::string under(const std::string& folder, const std::string& name) {
  const std::size_t from = folder.size() + (!folder.empty() && folder.back() == '/' ? 0 : 1);
  return name.size() > from ? name.substr(from) : name;
}

// One file of a built site hidden in place, as its kind is, and what stays
// exposed in it added to the report (a file that its syntax could not read
// named there, as --check names it); empty, or what went wrong.
std::string hide_site_file(const std::string& folder, const std::string& name, PageOptions options,
                           FILE* report) {
  // options.allowed is the site's, for the check as for the rewrite.
  Bytes file;
  std::string error;
  FileStamp stamp;
  if (!read_file(name.c_str(), &file, &error, &stamp)) return error;
  if (std::string why = why_refused(final_name(name.c_str()), file, &options.kind); !why.empty()) return why;
  const PageRewrite rewrite = rewrite_page(file, options);
  std::string hidden;
  const bool changed = rewrite.rewrites();
  if (changed) {
    if (!written_string([&](FILE* out) { rewrite.write(out); }, &hidden)) return error_words(ENOMEM);
    const auto write = [&](FILE* out) { std::fwrite(hidden.data(), 1, hidden.size(), out); };
    if (!replace_file(name.c_str(), write, &error, {&stamp})) return error;
  }
  // The rewrite read again: what it could not hide stands in plain form.
  PageOptions check_options;
  check_options.kind = options.kind;
  check_options.allowed = options.allowed;
  PageRewrite exposed = rewrite_page(changed ? std::string_view(hidden) : file.view(), check_options);
  keep_plain(exposed.findings);
  exposed.write_report(under(folder, name).c_str(), report);
  return "";
}

}  // namespace

extern "C" {

// veilmark-page run with the arguments (argv[0] its name) and the value of
// SOURCE_DATE_EPOCH (null when it is not set); its exit status.
__attribute__((export_name("veilmark_run_program"))) int veilmark_run_program(int argc, char* argv[],
                                                                            const char* source_date_epoch) {
  return run_program(argc, argv, source_date_epoch);
}

// The seed that veilmark-page takes from SOURCE_DATE_EPOCH's value (null
// when it is not set) as its count; no_seed, or trouble with the message.
__attribute__((export_name("veilmark_environment_seed"))) Result* veilmark_environment_seed(
    const char* source_date_epoch) {
  char name[] = "veilmark-page";
  char* argv[] = {name, nullptr};
  Options options;
  if (std::string error = parse_options(1, argv, source_date_epoch, &options); !error.empty()) {
    return text_result(trouble, error);
  }
  return text_result(options.seed_given ? ok : no_seed, "", options.seed);
}

// The settings of a site whose project's root is the folder: those of its
// veilmark.json (the nearest, in it or its parents), under the plug-in's own
// (lines as settings_of_lines reads them: its exclude and allow, which
// replace the file's as veilmark-page's command line does, and
// referencesOnly), as lines of the same form; trouble with the message for
// a pattern or an address that is none, or a veilmark.json or allow file
// that cannot be read.
__attribute__((export_name("veilmark_site_settings"))) Result* veilmark_site_settings(const char* root,
                                                                                    const char* lines) {
  std::vector<std::string> excludes, allows;
  Options options;
  for (std::string_view rest = lines; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.starts_with("exclude\t")) excludes.emplace_back(line.substr(8));
    if (line.starts_with("allow\t")) allows.emplace_back(line.substr(6));
    if (line == "referencesOnly") options.references_only = true;
  }
  for (const std::string& pattern : excludes) options.excludes.push_back(pattern.c_str());
  for (const std::string& address : allows) options.allows.push_back(address.c_str());
  std::string error = usage_error_in_lists(options, "exclude", "allow");
  if (!error.empty()) return text_result(trouble, error);
  SettingsCache cache(options);
  const Settings* settings = cache.for_operand(root, &error);
  if (settings == nullptr) return text_result(trouble, error);
  return text_result(ok, lines_of_settings(*settings));
}

// Every file under the folder that veilmark-page -i reads (pages, feeds,
// JSON files, scripts, text files) rewritten in place with the seed (and
// references_only in flags) and the site's settings (settings_of_lines;
// null for none), as it walks and rewrites them: one with nothing to hide
// is not written.  The files named in done (paths from the folder, each
// closed by a NUL, the list by an empty one; or null) are left out: a
// builder's plug-in has rewritten them as they were written.  Its data is
// the --check report of what stays exposed, each file under its path from
// the folder; trouble ends the walk, with "NAME: REASON" as its data.
__attribute__((export_name("veilmark_hide_site_folder"))) Result* veilmark_hide_site_folder(
    const char* folder, std::uint32_t seed, std::uint32_t flags, const char* settings_lines, const char* done) {
  const Settings settings = settings_of_lines(settings_lines);
  PageOptions options = page_options(flags, seed);
  options.allowed = &settings.allowed;
  std::set<std::string> left_out;
  for (const char* name = done; name != nullptr && *name != '\0'; name += std::strlen(name) + 1) {
    left_out.emplace(name);
  }
  std::vector<std::string> files;
  std::string walk_trouble;
  for_each_file(folder, {[&](const std::string& name) {
                           if (walk_trouble.empty() && !left_out.contains(under(folder, name))) files.push_back(name);
                         },
                         [](const std::string&) {},
                         [&](const std::string& name, const std::string& reason) {
                           if (walk_trouble.empty()) walk_trouble = name + ": " + reason;
                         }},
                settings.excludes);
  std::string page_trouble;
  Result* result = written_result([&](FILE* report) {
    for (const std::string& name : files) {
      if (std::string why = hide_site_file(folder, name, options, report); !why.empty()) {
        page_trouble = name + ": " + why;
        break;
      }
    }
    return 0u;
  });
  if (result == nullptr || result->status != ok) return result;
  if (page_trouble.empty() && walk_trouble.empty()) return result;
  veilmark_result_free(result);
  return text_result(trouble, page_trouble.empty() ? walk_trouble : page_trouble);
}

}  // extern "C"

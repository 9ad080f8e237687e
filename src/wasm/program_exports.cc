// The page module's calls for the npm package's program and plug-ins:
// veilmark-page itself, run over the JavaScript host's files and streams
// (host.h); the seed that SOURCE_DATE_EPOCH gives; and a built site's files
// hidden in place, walked and replaced as veilmark-page -i does it.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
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
  std::string file, error;
  FileStamp stamp;
  if (!read_file(name.c_str(), &file, &error, &stamp)) return error;
  if (std::string why = why_refused(name, file, &options.kind); !why.empty()) return why;
  const PageRewrite rewrite = rewrite_page(file, options);
  std::string hidden;
  const bool changed = rewrite.not_read.empty() && rewrite.changed();
  if (changed) {
    if (!written_string([&](FILE* out) { rewrite.write(out); }, &hidden)) return error_words(ENOMEM);
    const auto write = [&](FILE* out) { std::fwrite(hidden.data(), 1, hidden.size(), out); };
    if (!replace_file(name.c_str(), write, &error, {&stamp})) return error;
  }
  // The rewrite read again: what it could not hide stands in plain form.
  PageOptions check_options;
  check_options.kind = options.kind;
  PageRewrite exposed = rewrite_page(changed ? hidden : file, check_options);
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

// Every file under the folder that veilmark-page -i reads (pages, feeds,
// JSON files, scripts, text files) rewritten in place with the seed (and
// references_only in flags), as it walks and rewrites them: one with
// nothing to hide is not written.  Its data is the --check report
// of what stays exposed, each file under its path from the folder; trouble
// ends the walk, with "NAME: REASON" as its data.
__attribute__((export_name("veilmark_hide_site_folder"))) Result* veilmark_hide_site_folder(const char* folder,
                                                                                          std::uint32_t seed,
                                                                                          std::uint32_t flags) {
  const PageOptions options = page_options(flags, seed);
  std::vector<std::string> files;
  std::string walk_trouble;
  for_each_file(folder, {[&](const std::string& name) { if (walk_trouble.empty()) files.push_back(name); },
                         [](const std::string&) {},
                         [&](const std::string& name, const std::string& reason) {
                           if (walk_trouble.empty()) walk_trouble = name + ": " + reason;
                         }});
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

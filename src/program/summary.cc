#include "summary.h"

#include <algorithm>
#include <vector>

namespace {

std::string count_of(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "script, comment": the places in the order of their names, and
// "script; text, or noframes with scripting off" where one names two.
std::string listed(const std::set<std::string>& places) {
  const bool words = std::any_of(places.begin(), places.end(),
                                 [](const std::string& place) { return place.find(',') != std::string::npos; });
  std::string list;
  for (const std::string& place : places) list += (list.empty() ? "" : words ? "; " : ", ") + place;
  return list;
}

}  // namespace

void Summary::add(const std::string& name, const PageRewrite& rewrite) {
  std::size_t count = 0, left = 0;
  if (!check_) count = std::count_if(rewrite.findings.begin(), rewrite.findings.end(), [](const Finding& finding) {
    return finding.changed;
  });
  // What stays exposed is told only with -v, and after --check.
  if (check_ || verbose_) for_each_reported(rewrite, [&](const Finding& finding, Cause cause) {
    if (check_) ++count;
    if (finding.changed) ++hideable_;
    if (cause == Cause::hidden) return;
    // Each cause with its own advice: a file not read by its syntax has
    // its own line, which names no place.
    ++left;
    if (cause != Cause::not_read) places_[static_cast<int>(cause)].insert(place_words(finding));
  });
  switch (rewrite.kind) {
    case FileKind::page: ++read_[pages]; break;
    case FileKind::xml: ++read_[rewrite.feed ? feeds : xml_documents]; break;
    case FileKind::json: ++read_[json_files]; break;
    case FileKind::script: ++read_[scripts]; break;
    case FileKind::text: ++read_[text_files]; break;
  }
  if (!rewrite.not_read.empty()) ++files_not_read_by_syntax_;
  if (count > 0) ++files_counted_;
  addresses_ += count;
  if (!verbose_) return;
  if (!check_ && left > 0) {
    left_exposed_ += left;
    left_exposed_lines_.push_back(name + ": " + count_of(left, "address", "addresses") + " left exposed");
  }
  if (check_ && count == 0 && rewrite.not_read.empty()) fprintf(out_, "%s: clean\n", name.c_str());
  if (!check_ && count > 0) fprintf(out_, "%s: %s hidden\n", name.c_str(), count_of(count, "address", "addresses").c_str());
}

void Summary::encoding_not_read(const std::string& name, std::string_view encoding) const {
  if (!verbose_) return;
  fprintf(out_, "%s: %.*s page: non-ASCII bytes left as they are\n", name.c_str(), static_cast<int>(encoding.size()),
          encoding.data());
}

void Summary::read_as_windows_1252(const std::string& name) const {
  if (verbose_) fprintf(out_, "%s: not valid UTF-8 and no encoding declared: read as windows-1252\n", name.c_str());
}

void Summary::same_file(const std::string& name, const std::string& other) const {
  if (verbose_) fprintf(out_, "%s: same file as %s\n", name.c_str(), other.c_str());
}

void Summary::not_followed(const std::string& name) const {
  if (verbose_) fprintf(out_, "%s: a symbolic link; not followed\n", name.c_str());
}

void Summary::finish() const {
  if (verbose_) {
    static const char* const nouns[read_kinds][2] = {
        {"page", "pages"},         {"feed", "feeds"},     {"XML document", "XML documents"},
        {"JSON file", "JSON files"}, {"script", "scripts"}, {"text file", "text files"},
    };
    // "in 8 of 9 pages" for pages alone, as a site of pages always had it;
    // "in 8 of 18 files: 12 pages, 4 feeds, 2 JSON files" for more kinds.
    std::size_t files = 0;
    std::string kinds;
    for (int kind = 0; kind < read_kinds; ++kind) {
      files += read_[kind];
      if (read_[kind] > 0) kinds += (kinds.empty() ? "" : ", ") + count_of(read_[kind], nouns[kind][0], nouns[kind][1]);
    }
    const std::string read = files == read_[pages] ? count_of(files, "page", "pages")
                                                   : count_of(files, "file", "files") + ": " + kinds;
    const std::string others = others_ > 0 ? "; " + count_of(others_, "other file", "other files") + " not read" : "";
    fprintf(out_, "veilmark-page: %s %s in %zu of %s%s\n",
            count_of(addresses_, check_ ? "exposed address" : "address", check_ ? "exposed addresses" : "addresses")
                .c_str(),
            check_ ? "found" : "hidden", files_counted_, read.c_str(), others.c_str());
    if (!check_) tell_left_exposed();
  }
  if (check_) advise();
}

// After the total, so that the last lines of a long run say what is still
// to be done: "-i -v" that said "9 addresses hidden" alone hid that one
// more stays in a script.
void Summary::tell_left_exposed() const {
  if (left_exposed_ == 0) return;
  fprintf(out_, "veilmark-page: %s left exposed, in %s; --check says where, and what to do\n",
          count_of(left_exposed_, "address", "addresses").c_str(),
          count_of(left_exposed_lines_.size(), "file", "files").c_str());
  for (const std::string& line : left_exposed_lines_) fprintf(out_, "%s\n", line.c_str());
}

// Each line names what no rewrite can hide and what the site's owner can
// do, cause by cause; the last says how to publish an address on purpose,
// and adds that -i hides the rest.
void Summary::advise() const {
  std::vector<std::string> advice;
  const auto places = [this](Cause cause) -> const std::set<std::string>& { return places_[static_cast<int>(cause)]; };
  bool in_pages = false;
  for (Cause cause : {Cause::comment, Cause::code, Cause::raw_text, Cause::markup}) {
    if (places(cause).empty()) continue;
    advice.push_back("no rewrite can hide an address in " + listed(places(cause)) + ": " + remedy(cause));
    in_pages = true;
  }
  if (!places(Cause::other_file).empty()) {
    advice.push_back("no rewrite can hide an address in " + listed(places(Cause::other_file)) +
                     " in a file other than a page: " + remedy(Cause::other_file));
  }
  if (!places(Cause::text_file).empty()) {
    advice.push_back(std::string("no rewrite can hide an address in a text file: ") + remedy(Cause::text_file));
  }
  if (files_not_read_by_syntax_ == 1) {
    advice.push_back("1 file was not read by the syntax of its kind, as the report says: nothing in it is hidden, and "
                     "its addresses are reported as a text file's; correct it, and -i hides what it can");
  } else if (files_not_read_by_syntax_ > 1) {
    advice.push_back(std::to_string(files_not_read_by_syntax_) +
                     " files were not read by the syntax of their kind, as the report says: nothing in them is "
                     "hidden, and their addresses are reported as a text file's; correct them, and -i hides what it "
                     "can");
  }
  if (advice.empty()) return;
  // The markers mark nothing outside pages.
  advice.push_back(std::string("to publish an address on purpose, pass --allow=ADDRESS") +
                   (in_pages ? ", or in a page put <!--email_off--> before the element or comment that holds it and "
                               "<!--/email_off--> after it"
                             : ""));
  for (std::size_t i = 0; i < advice.size(); ++i) {
    const bool last = i + 1 == advice.size();
    fprintf(out_, "veilmark-page: %s%s\n", advice[i].c_str(),
            last && hideable_ > 0 ? "; veilmark-page -i hides the others" : "");
  }
}

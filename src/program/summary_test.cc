/*
 * Builds small PageRewrite values by hand, runs them through a Summary that writes to memory, and
 * compares the text. Every test goes through summarized(), which keeps the order that the class
 * needs: each file added, then the count of others, then finish(). The check and verbose flags
 * choose what appears: file lines and a total with verbose, advice with check. The wording of
 * remedies is compared as well, so a change to those sentences has to be made here too.
 */
#include "summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a summary writes for the files, with -v or without, with --check or
// without.
std::string summarized(bool check, bool verbose, const std::vector<PageRewrite>& files, std::size_t others = 0) {
  // open_memstream allocates the buffer and keeps both variables up to date only at a flush or
  // close.
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  Summary summary(check, verbose, out);
  // Files are named by their index, "0", "1" and so on, which is what the expected lines begin
  // with. One character is enough for ten files.
  for (std::size_t i = 0; i < files.size(); ++i) summary.add(std::string(1, static_cast<char>('0' + i)), files[i]);
  summary.add_not_read(others);
  summary.finish();
  // Closing must come before text and size are read. The buffer outlives the stream and belongs to
  // the caller, who copies it and then frees it.
  std::fclose(out);
  std::string written(text, size);
  std::free(text);
  return written;
}

PageRewrite file(FileKind kind, std::vector<Finding> findings = {}, bool feed = false, std::string not_read = "") {
  PageRewrite rewrite;
  rewrite.kind = kind;
  rewrite.feed = feed;
  rewrite.not_read = std::move(not_read);
  rewrite.findings = std::move(findings);
  return rewrite;
}

// The last value is what tells the two helpers apart: whether the rewrite changed the address.
// Without check only changed findings are counted as hidden.
Finding hidden(Place place) { return {0, 5, "a@b.c", place, true, true}; }
Finding exposed_in(Place place) { return {10, 15, "a@b.c", place, true, false}; }

// The total that a verbose run writes, before any advice.
std::string total(const std::vector<PageRewrite>& files, std::size_t others = 0, bool check = false) {
  // The file lines come first but start with a bare name such as "0: ", so the first
  // "veilmark-page: " begins the total. Lines for what stays exposed follow it and are cut off at
  // the newline.
  const std::string text = summarized(check, true, files, others);
  const std::size_t from = text.find("veilmark-page: ");
  return text.substr(from, text.find('\n', from) - from);
}

TEST(SummaryTest, VerboseEndsWithWhatWasRead) {
  const PageRewrite page = file(FileKind::page, {hidden(Place::text)});
  const PageRewrite feed = file(FileKind::xml, {hidden(Place::xml_text)}, true);
  const PageRewrite xml = file(FileKind::xml);
  const PageRewrite json = file(FileKind::json, {hidden(Place::json_string), hidden(Place::json_string)});
  const PageRewrite script = file(FileKind::script);
  const PageRewrite text = file(FileKind::text, {exposed_in(Place::text_file)});
  // The mixed case counts 1 address in the page, 1 in the feed and 2 in the JSON file, which makes
  // 4 in 3 of 6 files; the text file's address is unchanged and adds nothing. With no files at all
  // the total still says "pages", because the number of files equals the number of pages, both 0.
  struct Case {
    std::vector<PageRewrite> files;
    std::size_t others;
    const char* line;
  } cases[] = {
      // Pages alone, as a site of pages always had it.
      {{page, page, file(FileKind::page)}, 0, "veilmark-page: 2 addresses hidden in 2 of 3 pages"},
      {{page}, 0, "veilmark-page: 1 address hidden in 1 of 1 page"},
      {{page}, 1, "veilmark-page: 1 address hidden in 1 of 1 page; 1 other file not read"},
      {{}, 31, "veilmark-page: 0 addresses hidden in 0 of 0 pages; 31 other files not read"},
      {{page, page, feed, feed, feed, feed, json, json},
       31,
       "veilmark-page: 10 addresses hidden in 8 of 8 files: 2 pages, 4 feeds, 2 JSON files; 31 other files not "
       "read"},
      {{page, feed, xml, json, script, text},
       2,
       "veilmark-page: 4 addresses hidden in 3 of 6 files: 1 page, 1 feed, 1 XML document, 1 JSON file, 1 script, "
       "1 text file; 2 other files not read"},
      {{xml, xml, script, script, text, text},
       0,
       "veilmark-page: 0 addresses hidden in 0 of 6 files: 2 XML documents, 2 scripts, 2 text files"},
  };
  for (const Case& c : cases) EXPECT_EQ(total(c.files, c.others), c.line);
  // With check a finding counts whether or not it could be hidden, so the page's and the text
  // file's make 2. The unread JSON file is still listed under its kind, and the kinds stand in
  // their fixed order, not in that of the files.
  EXPECT_EQ(total({page, text, file(FileKind::json, {}, false, "not valid JSON")}, 0, true),
            "veilmark-page: 2 exposed addresses found in 2 of 3 files: 1 page, 1 JSON file, 1 text file");
  // Without -v, nothing at all but --check's advice.
  EXPECT_EQ(summarized(false, false, {page, text}, 3), "");
}

// "0: clean" and its newline are 9 characters, so the cut leaves out the total and the advice that
// follow.
TEST(SummaryTest, VerboseFileLines) {
  // A file that its syntax could not read is never clean.
  EXPECT_EQ(summarized(true, true, {file(FileKind::json), file(FileKind::json, {}, false, "not valid JSON")})
                .substr(0, 9),
            "0: clean\n");
  // The whole output is searched, which works because neither the total nor the advice uses the
  // word.
  EXPECT_EQ(summarized(true, true, {file(FileKind::json, {}, false, "not valid JSON")}).find("clean"),
            std::string::npos);
}

// Without --check, -v ends with the addresses that stay in plain form and
// the files that keep them; a mailto link's second address goes with its
// first, and a file not read by its syntax keeps all of its own.
TEST(SummaryTest, VerboseEndsWithWhatStaysExposed) {
  Finding mailto = hidden(Place::mailto_link);
  // Unchanged, yet expected to add nothing to what is left exposed: its range 2 to 4 lies inside
  // the first finding's 0 to 5, in the same place.
  Finding second = {2, 4, "b@c.d", Place::mailto_link, true, false};
  const std::string text = summarized(false, true, {
      file(FileKind::page, {mailto, second, exposed_in(Place::script), exposed_in(Place::comment)}),
      file(FileKind::page, {hidden(Place::text)}),
      file(FileKind::json, {exposed_in(Place::text_file)}, false, "not valid JSON"),
  });
  // File 0 keeps its script and comment addresses and file 2 its single one, 3 in 2 files. File 1
  // keeps none and so gets no line. Only the end is compared, as the lines of hidden addresses
  // come before it.
  EXPECT_TRUE(text.ends_with("veilmark-page: 2 addresses hidden in 2 of 3 files: 2 pages, 1 JSON file\n"
                             "veilmark-page: 3 addresses left exposed, in 2 files; --check says where, and what to do\n"
                             "0: 2 addresses left exposed\n"
                             "2: 1 address left exposed\n"))
      << text;
  EXPECT_EQ(summarized(false, true, {file(FileKind::page, {hidden(Place::text)})}).find("left exposed"),
            std::string::npos);
  // With check the same address is counted in the total and explained by the advice, so these
  // lines would only repeat it.
  EXPECT_EQ(summarized(true, true, {file(FileKind::page, {exposed_in(Place::script)})}).find("left exposed"),
            std::string::npos);
}

// Each line of --check's advice, for the places where addresses stand that
// no rewrite can hide: what it says of each kind of file.
TEST(SummaryTest, AdvicePerPlace) {
  // Check without verbose leaves the advice as the only output, so whole texts can be compared.
  const auto advice = [](const std::vector<PageRewrite>& files) { return summarized(true, false, files); };
  const std::string in_page = advice({file(FileKind::page, {exposed_in(Place::comment), exposed_in(Place::script)})});
  EXPECT_EQ(in_page,
            "veilmark-page: no rewrite can hide an address in comment: take it out of the comment, which browsers do "
            "not show but harvesters read\n"
            "veilmark-page: no rewrite can hide an address in script: take it out of the code (a comment in a script "
            "or a style sheet, most often), or write it in the page's text or a mailto link, where -i hides it\n"
            "veilmark-page: to publish an address on purpose, pass --allow=ADDRESS, or in a page put <!--email_off--> "
            "before the element or comment that holds it and <!--/email_off--> after it\n");
  // Places of one cause share its line.
  const std::string raw = advice({file(FileKind::page, {exposed_in(Place::xmp), exposed_in(Place::noembed)}),
                                  file(FileKind::page, {exposed_in(Place::tag)})});
  // The places are kept in a sorted set, which puts noembed before xmp although xmp was found
  // first.
  EXPECT_TRUE(raw.starts_with("veilmark-page: no rewrite can hide an address in noembed, xmp: the parser decodes no "
                              "character reference there"));
  // The leading newline makes sure that this cause starts a line of its own.
  EXPECT_NE(raw.find("\nveilmark-page: no rewrite can hide an address in tag: the markup around it is broken"),
            std::string::npos);
  const std::string in_text = advice({file(FileKind::text, {exposed_in(Place::text_file)})});
  EXPECT_NE(in_text.find("in a text file: most often it is a copy of a page's source"), std::string::npos);
  EXPECT_NE(in_text.find("html_copy_source = False"), std::string::npos);
  // The markers are offered only when a cause that belongs to pages was met.
  EXPECT_EQ(in_text.find("email_off"), std::string::npos);
  // Outside pages the markers mark nothing, and a JSON file is no copy of
  // a page's source.
  const std::string in_json = advice({file(FileKind::json, {exposed_in(Place::text_file)})});
  EXPECT_EQ(in_json,
            "veilmark-page: no rewrite can hide an address in text file in a file other than a page: take it out of "
            "the source that the file is made from, or leave the file out of the published site\n"
            "veilmark-page: to publish an address on purpose, pass --allow=ADDRESS\n");
  // The same finding as in the JSON case above, but the file was not read by its syntax: its place
  // is not recorded, and only the line about unread files remains.
  const std::string not_read = advice({file(FileKind::json, {exposed_in(Place::text_file)}, false, "not valid JSON")});
  EXPECT_EQ(not_read,
            "veilmark-page: 1 file was not read by the syntax of its kind, as the report says: nothing in it is "
            "hidden, and its addresses are reported as a text file's; correct it, and -i hides what it can\n"
            "veilmark-page: to publish an address on purpose, pass --allow=ADDRESS\n");
  // Neither file has a finding: a reason for not being read is enough to be counted, and two of
  // them bring the plural wording.
  EXPECT_NE(advice({file(FileKind::json, {}, false, "x"), file(FileKind::script, {}, false, "y")})
                .find("2 files were not read by the syntax of their kind"),
            std::string::npos);
  // The last line says that -i hides the rest, once there is a rest.
  const std::string both = advice({file(FileKind::page, {hidden(Place::text), exposed_in(Place::script)}),
                                   file(FileKind::text, {exposed_in(Place::text_file)})});
  // The match has to be the very first newline, so exactly one line, the script's, stands before
  // the text file's.
  EXPECT_EQ(both.find("\nveilmark-page: no rewrite can hide an address in a text file"), both.find('\n'));
  EXPECT_TRUE(both.ends_with("<!--/email_off--> after it; veilmark-page -i hides the others\n"));
  // First and last occurrence agree, so the hint is on the last line alone and not on each.
  EXPECT_EQ(both.find("hides the others"), both.rfind("hides the others"));
  // Everything here can be hidden, so no cause needs advice, and the hint about -i is not written
  // without any.
  EXPECT_EQ(advice({file(FileKind::page, {hidden(Place::text)}), file(FileKind::json, {hidden(Place::json_string)})}),
            "");
}

}  // namespace

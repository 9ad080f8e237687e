/*
 * Sorts each reported address under one cause and words the advice for it. for_each_reported
 * decides the cause from the whole file first and the finding's place last, and hands both to its
 * callback; finding_reason then builds the sentence for such a pair, with remedy supplying its
 * middle part. Nothing is kept between calls, but the cause given to finding_reason must be the
 * one chosen for that finding.
 */
#include "advice.h"

#include <algorithm>

namespace {

Cause page_cause(Place place) {
  switch (place) {
    case Place::comment: return Cause::comment;
    case Place::script:
    case Place::style: return Cause::code;
    case Place::doctype:
    case Place::tag: return Cause::markup;
    // Reached only for an exposed finding in a page that no rewrite changed, so the places not
    // named above count as raw text.
    default: return Cause::raw_text;
  }
}

}  // namespace

void for_each_reported(const PageRewrite& rewrite, const std::function<void(const Finding&, Cause)>& each) {
  std::size_t changed_until = 0;
  for (const Finding& finding : rewrite.findings) {
    if (!exposed(finding)) continue;
    if (!rewrite.not_read.empty()) {
      // Comes before the test for a change, since nothing is hidden in a file that was not read.
      each(finding, Cause::not_read);
    } else if (finding.changed || finding.begin < changed_until) {
      // With a changed finding at bytes 10 to 60, an unchanged one at 30 begins before 60 and
      // counts as hidden, while one at 60 does not. The maximum keeps a shorter finding inside
      // from pulling the end back. This relies on the findings being in order of their beginnings.
      changed_until = std::max(changed_until, finding.end);
      each(finding, Cause::hidden);
    } else if (rewrite.kind == FileKind::text) {
      each(finding, Cause::text_file);
    } else {
      each(finding, rewrite.kind == FileKind::page ? page_cause(finding.place) : Cause::other_file);
    }
  }
}

const char* remedy(Cause cause) {
  switch (cause) {
    case Cause::comment:
      return "take it out of the comment, which browsers do not show but harvesters read";
    case Cause::code:
      return "take it out of the code (a comment in a script or a style sheet, most often), or write it in the "
             "page's text or a mailto link, where -i hides it";
    case Cause::raw_text:
      return "the parser decodes no character reference there: write it in the page's text or a mailto link "
             "instead, where -i hides it";
    case Cause::markup:
      return "the markup around it is broken, most often by angle brackets (\"Jo <jo@example.org>\" makes the "
             "address a tag's name): write it as text, \"Jo (jo@example.org)\", where -i hides it";
    case Cause::other_file:
      return "take it out of the source that the file is made from, or leave the file out of the published site";
    case Cause::text_file:
      return "most often it is a copy of a page's source, or a text copy or search index of the pages, that the "
             "site's builder published (Sphinx copies the sources to _sources/ unless conf.py sets "
             "html_copy_source = False); leave such files out of the published site, or take the address out of "
             "the source that they are made from";
    case Cause::hidden:
    case Cause::not_read: break;
  }
  // An empty string rather than null, so the result can be joined to a std::string.
  return "";
}

std::string finding_reason(const PageRewrite& rewrite, const Finding& finding, Cause cause) {
  if (cause == Cause::hidden) return "veilmark-page -i hides it";
  std::string reason;
  if (cause == Cause::not_read) {
    reason = "the file was not read by the syntax of its kind (" + rewrite.not_read +
             "), so nothing in it is hidden: correct it, and -i hides what it can";
  } else {
    // A text file has no syntax to name a place by, so the file itself stands in for it.
    const std::string where = cause == Cause::text_file ? "a text file" : place_words(finding);
    reason = "no rewrite can hide an address in " + where + (cause == Cause::other_file ? " in a file other than a page" : "") +
             ": " + remedy(cause);
  }
  return reason + "; to publish it on purpose, pass --allow=" + finding.address;
}

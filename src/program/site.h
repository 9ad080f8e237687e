// The pages that veilmark-page's operands name: a file is a page, a folder
// is a site, walked for its pages.
#ifndef VEILMARK_PAGE_SITE_H_
#define VEILMARK_PAGE_SITE_H_

#include <functional>
#include <string>
#include <string_view>

// A page's name, *.html or *.htm in any case.
bool is_page_name(std::string_view name);

// Calls page with the name of each page that operand stands for, and trouble
// with a name and the reason for each that cannot be had.  "-" is standard
// input, and a file is taken as it is; on Windows the operand's wildcards
// are expanded first.  A folder gives the pages in it and in its folders, in
// the order of their paths compared name by name ("a/z.html" before
// "a.html"), so that a run's output and report are the same on every run.
// The walk leaves out what starts with "." (hidden files and folders, a
// site's .git) and symbolic links to folders; a link to a page is a page.
void for_each_page(const char* operand, const std::function<void(const std::string&)>& page,
                   const std::function<void(const std::string&, const std::string&)>& trouble);

#endif  // VEILMARK_PAGE_SITE_H_

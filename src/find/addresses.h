// E-mail addresses in a run of text, found as harvesters find them, less
// what is plainly not an address.
#ifndef VEILMARK_ADDRESSES_H_
#define VEILMARK_ADDRESSES_H_

#include <cstddef>
#include <string_view>
#include <vector>

struct Match {
  std::size_t begin, end;
};

// Every address in text (UTF-8), in order: a local part of letters and
// digits of any script, "._%+-" and "!$'*^`{|}~" (not at its start), an
// "@", and a domain of two or more labels of letters, digits and "-",
// whose last is two or more letters.  Left out: image names
// ("logo@2x.png"), the user of a URL ("//user:pass@host"), handles
// ("@user@host"); versions ("pkg@1.2.3") have no such last label.  Other
// characters, and bytes that are no UTF-8, end an address.
std::vector<Match> find_addresses(std::string_view text);

#endif  // VEILMARK_ADDRESSES_H_

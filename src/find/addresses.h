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

// Whether a byte can stand in an address, or in a URL's user part, which
// the expression reads as far as an address's.
inline bool may_be_in_address(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || static_cast<unsigned char>(c) >= 0x80 ||
         std::string_view("._%+-@:/!$'*^`{|}~").find(c) != std::string_view::npos;
}

#endif  // VEILMARK_ADDRESSES_H_

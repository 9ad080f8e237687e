// Addresses that a site publishes on purpose (a JSON-LD Organization.email
// for search engines, a press contact): left as they stand, never counted
// as hidden nor reported as exposed.
#ifndef VEILMARK_ALLOWED_H_
#define VEILMARK_ALLOWED_H_

#include <string>
#include <string_view>
#include <vector>

#include "page.h"

// Compared as mail systems deliver: the domain in any case of its ASCII
// letters ("Example.ORG" is "example.org"), the local part exactly as
// written, since RFC 5321 leaves its case to the host that receives it
// ("Jo@example.org" and "jo@example.org" are two entries).  The "@" that
// splits them is the last one.
class AllowedAddresses {
 public:
  // An address holds an "@": the caller checks.
  void add(std::string_view address);
  bool allows(std::string_view address) const;
  bool empty() const { return keys_.empty(); }
  // Each address once, its domain in lower case, in order.
  const std::vector<std::string>& addresses() const { return keys_; }

 private:
  std::vector<std::string> keys_;  // sorted, each domain in lower case
};

// Takes the allowed addresses out of the findings: their bytes stay as they
// are.  A mailto: link is hidden whole (its first finding spans it, with a
// finding for each further address inside): it stays only when each of its
// addresses is allowed; otherwise it is still hidden, and is named by its
// first address that is not.  A text address hidden right before an
// allowed one gets a filler comment after its last character: a second
// run reads the text from the comment after its "@" on, across the allowed
// address that no comment splits any more, where "jo@a.org_b@c.org" would
// read as "a.org_b@c.org".
void leave_allowed(std::vector<Finding>& findings, const AllowedAddresses& allowed);

#endif  // VEILMARK_ALLOWED_H_

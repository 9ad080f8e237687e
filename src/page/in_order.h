// Work on many items at once whose results are taken in order: the pages
// of a run, read and rewritten on several threads, their output written
// one after another as with one thread.
#ifndef VEILMARK_PAGE_IN_ORDER_H_
#define VEILMARK_PAGE_IN_ORDER_H_

#include <cstddef>
#include <functional>

// Calls work(i) for each i from 0 to count - 1, on up to `threads` threads
// at once, and done(i) on the calling thread in order of i, each once
// work(i) has returned.  work(i) begins only after done(i - window) has
// returned, so that no more than window items (at least 1) are begun and
// not done at any time.  With one thread, or when the system can start
// none, each work(i) runs on the calling thread, just before its done(i).
// Neither may throw.
void for_each_in_order(std::size_t count, unsigned threads, std::size_t window,
                       const std::function<void(std::size_t)>& work, const std::function<void(std::size_t)>& done);

#endif  // VEILMARK_PAGE_IN_ORDER_H_

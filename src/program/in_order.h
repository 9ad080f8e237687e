// Work on many items at once whose results are taken in order: the pages
// of a run, read and rewritten on several threads, their output written
// one after another as with one thread.
#ifndef VEILMARK_PAGE_IN_ORDER_H_
#define VEILMARK_PAGE_IN_ORDER_H_

#include <cstddef>
#include <functional>

// Calls work(i) for each i from 0 to count - 1, on up to `threads` threads
// at once (the calling thread one of them), and done(i) in order of i,
// each once work(i) has returned and the previous done has, on whichever
// of the threads finds it ready: never two at once.  work(i) returns what
// its result holds (bytes of memory, say) until done(i) takes it; while
// the results waiting hold budget or more, no work begins but that of the
// first item not done.  With one thread, or when the system can start no
// other, each work(i) runs on the calling thread, just before its done(i).
// Neither may throw.
void for_each_in_order(std::size_t count, unsigned threads, std::size_t budget,
                       const std::function<std::size_t(std::size_t)>& work,
                       const std::function<void(std::size_t)>& done);

#endif  // VEILMARK_PAGE_IN_ORDER_H_

// Where the programs would catch what a call throws, written once for the
// native builds, which throw, and the WebAssembly one, built without
// exceptions: there a failed allocation traps, and nothing else throws.
#ifndef VEILMARK_THROWN_H_
#define VEILMARK_THROWN_H_

#include <exception>
#include <new>
#include <string>

enum class Thrown { nothing, out_of_memory, other };

// Calls body.  What it throws is caught: std::bad_alloc is out_of_memory,
// any other std::exception is other, with *what its words.
template <typename Body>
Thrown thrown_by(Body&& body, std::string* what) {
#if defined(__cpp_exceptions)
  try {
    body();
  } catch (const std::bad_alloc&) {
    return Thrown::out_of_memory;
  } catch (const std::exception& exception) {
    *what = exception.what();
    return Thrown::other;
  }
#else
  (void)what;
  body();
#endif
  return Thrown::nothing;
}

// Calls body and returns what it returns; if it throws, calls cleanup
// first and throws on.
template <typename Body, typename Cleanup>
auto cleaning_up_on_throw(Body&& body, Cleanup&& cleanup) -> decltype(body()) {
#if defined(__cpp_exceptions)
  try {
    return body();
  } catch (...) {
    cleanup();
    throw;
  }
#else
  (void)cleanup;
  return body();
#endif
}

#endif  // VEILMARK_THROWN_H_

// A page's seed fixed by its address and a site's key, for a server whose
// caches must see the same bytes for the same page each time: every host
// (the C library's callers, the npm middleware) draws the same seed from
// the same key and URL.  The key keeps the seed of a page from being
// computed by anyone who knows only its URL.
#ifndef VEILMARK_KEYED_SEED_H_
#define VEILMARK_KEYED_SEED_H_

#include <cstdint>
#include <string_view>

// FNV-1a (64 bits) over the key, a zero byte and the URL, folded to 32
// bits.  The zero byte keeps key "ab" with URL "c" apart from key "a" with
// URL "bc".
constexpr std::uint32_t keyed_seed(std::string_view key, std::string_view url) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3u;
  };
  for (const char c : key) mix(static_cast<unsigned char>(c));
  mix(0);
  for (const char c : url) mix(static_cast<unsigned char>(c));
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

#endif  // VEILMARK_KEYED_SEED_H_

// A seed fixed per page: the same site key and URL give the same seed in
// every server process and every host (the web servers' modules and the
// npm package's middleware), so that a cache in front of them sees the
// same bytes for a page each time it asks.
#ifndef VEILMARK_KEYED_SEED_H_
#define VEILMARK_KEYED_SEED_H_

#include <cstdint>
#include <string_view>

// FNV-1a, 64 bits, over the key, a zero byte and the URL, its halves
// joined by exclusive or.  The zero byte keeps the key "ab" with the URL
// "c" apart from the key "a" with the URL "bc".
inline std::uint32_t keyed_seed(std::string_view key, std::string_view url) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  const auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3u; };
  for (const char c : key) add(static_cast<unsigned char>(c));
  add(0);
  for (const char c : url) add(static_cast<unsigned char>(c));
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

#endif  // VEILMARK_KEYED_SEED_H_

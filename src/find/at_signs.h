// Where an address can begin at all: the scans for "@", for the references
// that decode to one and for the "%40" that percent-decoding reads as one, which let the finding pass over what holds
// none without decoding it.
#ifndef VEILMARK_AT_SIGNS_H_
#define VEILMARK_AT_SIGNS_H_

#include <cstddef>
#include <string_view>

// How the two scans below look for "@", "&" and "%": 16 bytes to an SSE2
// compare where the target has it (x86-64 always), else a portable loop.
// Both are built where SSE2 is, so that the tests read each; a target
// without it reads the portable loop for sse2 too.
enum class ByteScan { portable, sse2 };
#if defined(__SSE2__)
constexpr ByteScan native_byte_scan = ByteScan::sse2;
#else
constexpr ByteScan native_byte_scan = ByteScan::portable;
#endif

// The offset in text of the last place that can begin an "@" as the
// decoder reads it: an "@", or a reference that can decode to one
// ("&commat;", "&#64;", "&#x40;", with any number of leading zeros, "x" in
// either case, ";" or not), or a "%40" (percent.h).  npos for text that
// has none, where no address can be.  The references it takes are those of
// decode_unit (html/references.h): "&commat" is the only named one that
// decodes to "@".
std::size_t last_at_sign_candidate(std::string_view text, ByteScan scan = native_byte_scan);

// The offset in text of the last "\u0040", the escape of "@" in a JSON
// string (and in a script's), or npos: a page whose only "@" is in a
// script of a JSON type, written as its escape, still holds an address.
std::size_t last_escaped_at_sign(std::string_view text);

// The offset in text of the first place at or after from that may begin a
// candidate of last_at_sign_candidate in a part of text that holds it: an
// "@", a "&" before "c" or "#", a "%" before "4", or a "&" or "%" at the
// end.  A part of text with none has no candidate, however its references
// are cut at its ends.
std::size_t next_possible_at_sign(std::string_view text, std::size_t from, ByteScan scan = native_byte_scan);

#endif  // VEILMARK_AT_SIGNS_H_

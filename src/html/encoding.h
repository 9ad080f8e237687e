// The encoding of a page, determined as a browser determines it when no
// HTTP header names one: the HTML standard's encoding sniffing, without
// guessing from the bytes.
#ifndef VEILMARK_ENCODING_H_
#define VEILMARK_ENCODING_H_

#include <string_view>

#include "references.h"

// The Encoding standard's name (in lower case) of the encoding that a label
// stands for, ASCII white space around it and case ignored ("Latin1" is
// "windows-1252"); empty if no encoding has that label.
std::string_view encoding_for_label(std::string_view label);

// The encoding that a <meta charset> or a <meta http-equiv=content-type>
// in the first 1,024 bytes of the page declares, as the HTML standard's
// "prescan a byte stream to determine its encoding" finds it (UTF-16 read
// as UTF-8, x-user-defined as windows-1252); empty if none.
std::string_view prescan_encoding(std::string_view page);

// Where a page's encoding comes from, first to last: the last two are the
// default that the standard leaves to the browser, UTF-8 for a page whose
// bytes are valid UTF-8 and windows-1252, as Chromium falls back to, for
// one whose bytes are not.
enum class EncodingSource { byte_order_mark, meta, given, default_utf8, not_utf8 };

struct PageEncoding {
  std::string_view name;  // as encoding_for_label gives it
  EncodingSource source;
};

// A UTF-8 byte order mark, else the prescan, else the label the user gave
// (empty for none; it must be a known one), else UTF-8 if the whole page is
// valid UTF-8 and windows-1252 if not ("ren\xE9@example.fr" is
// "rené@example.fr").  UTF-16 and UTF-32 pages are refused before this
// (wide_encoding).
PageEncoding page_encoding(std::string_view page, std::string_view given_label);

// How the page's bytes are read in the encoding of that name: as UTF-8, as
// windows-1252, or, in any other, not at all.
ByteEncoding byte_encoding(std::string_view name);

#endif  // VEILMARK_ENCODING_H_

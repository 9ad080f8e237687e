// The addresses in a JSON text's strings, a JSON file's or a page's script
// of a JSON type, and their rewrite: each character of a string written as
// a \u escape, which JSON.parse reads back as the same value and a regular
// expression over the bytes does not read at all.
#ifndef VEILMARK_JSON_FILE_H_
#define VEILMARK_JSON_FILE_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_text.h"
#include "page.h"
#include "ranges.h"

// Adds to findings, in order, the addresses in the strings of the JSON text
// that file[text) is, as Place::json_string findings; returns what read
// it, its error if it is no JSON text, when nothing is added.
JsonText find_json_addresses(std::string_view file, PageRange text, std::vector<Finding>& findings);

// A JSON file's addresses.  One that is no JSON text is read as a text
// file, and not_read says why: "not valid JSON: expected ':' at line 3,
// column 7".
std::vector<Finding> find_json_file_addresses(std::string_view file, std::string* not_read);

// Whether writing the chars of span, whole chars of a JSON string, as
// write_json_escapes does would change its bytes.
bool json_escapes_change(std::string_view span);

// Writes each char of span as a \u escape in lower case, one beyond the
// Basic Multilingual Plane as its surrogate pair ("\ud83d\ude00"); a lone
// surrogate's escape stays as it is.
void write_json_escapes(std::string_view span, FILE* out);
// The same escapes appended to text: a JSON script in a feed's HTML.
void append_json_escapes(std::string_view span, std::string& text);

#endif  // VEILMARK_JSON_FILE_H_

// JSON documents with their key order kept (the settings and state files
// are written back in the order they were read).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace sorune {

using Json = nlohmann::ordered_json;

namespace json {

// The switch truth test: false, null, 0, "", [] and {} are off; anything
// else (the text "false" included) is on.
bool truthy(const Json& value);

// Parses a JSON text. A mistake throws ValueError whose message says, in
// Japanese, what was being read (`what`, e.g. "予約一覧のJSON"), the line and
// character of the mistake and what kind of mistake it is, then `advice`
// (what the reader of the message can do, in sentences ending in "。"). The
// parser's own words, short and without the bytes it read, are the error's
// library_words: they end the failure trace, not the message.
Json parse(std::string_view text, std::string_view what = "JSON", std::string_view advice = "");

// Two-space indented form, one member or element per line, non-ASCII as is,
// "[]" and "{}" for empty containers; "\n" line ends, none at the end.
std::string dump_indented(const Json& value, int indent = 2);

// One-line form: ", " between items, ": " after keys, non-ASCII as is.
std::string dump_line(const Json& value);

}  // namespace json
}  // namespace sorune

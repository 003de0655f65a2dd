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

// Parses a JSON text; a syntax error throws ValueError with the parser's
// description.
Json parse(std::string_view text);

// Two-space indented form, one member or element per line, non-ASCII as is,
// "[]" and "{}" for empty containers; "\n" line ends, none at the end.
std::string dump_indented(const Json& value, int indent = 2);

// One-line form: ", " between items, ": " after keys, non-ASCII as is.
std::string dump_line(const Json& value);

}  // namespace json
}  // namespace sorune

// Test helpers: pick elements out of a page's markup by their exact start
// tag, so tests compare the texts that matter instead of whole documents.
#pragma once

#include <string>
#include <vector>

namespace sorune::probe {

// Contents of every element whose start tag is exactly `start_tag` (for
// example "<span class=\"cat\">"), nested elements of the same name included.
inline std::vector<std::string> inner_all(const std::string& html, const std::string& start_tag) {
  const std::string name = start_tag.substr(1, start_tag.find_first_of(" >") - 1);
  const std::string open = "<" + name, close = "</" + name + ">";
  std::vector<std::string> out;
  for (std::size_t at = html.find(start_tag); at != std::string::npos; at = html.find(start_tag, at + 1)) {
    std::size_t body = at + start_tag.size(), pos = body;
    int depth = 1;
    while (depth > 0) {
      std::size_t next_close = html.find(close, pos);
      if (next_close == std::string::npos) return out;  // unbalanced: stop, the test will see what is missing
      std::size_t next_open = html.find(open, pos);
      // Another element of the same name (not a longer name such as <details> for <d>).
      if (next_open != std::string::npos && next_open < next_close &&
          (html[next_open + open.size()] == ' ' || html[next_open + open.size()] == '>')) {
        ++depth;
        pos = next_open + open.size();
      } else {
        --depth;
        pos = next_close + close.size();
      }
    }
    out.push_back(html.substr(body, pos - close.size() - body));
  }
  return out;
}

// Contents of the first such element, or "<missing>".
inline std::string inner(const std::string& html, const std::string& start_tag) {
  auto all = inner_all(html, start_tag);
  return all.empty() ? "<missing>" : all.front();
}

inline std::size_t count(const std::string& html, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = html.find(needle); at != std::string::npos; at = html.find(needle, at + needle.size())) ++n;
  return n;
}

inline bool has(const std::string& html, const std::string& needle) { return html.find(needle) != std::string::npos; }

}  // namespace sorune::probe

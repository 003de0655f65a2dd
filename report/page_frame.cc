/*
 * Builds the opening markup of a page and, for a whole page, joins it with the body and the
 * closing tags.
 */
#include "report/page_frame.h"

#include "report/page_helpers.h"

namespace sorune {

std::string page_start(std::string_view title, std::initializer_list<std::string_view> styles) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n<title>" +
      esc(title) + "</title>\n<style>";
  // Parts are joined without a separator, so each must end in a complete rule.
  for (std::string_view part : styles) out += part;
  out += "</style>\n</head>\n<body>\n";
  return out;
}

std::string page_html(std::string_view title, std::initializer_list<std::string_view> styles, std::string_view body) {
  std::string out = page_start(title, styles);
  out += body;
  out += PAGE_END;
  return out;
}

}  // namespace sorune

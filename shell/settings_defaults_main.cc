// settings_defaults OUT: writes the program's built-in settings (DEFAULTS())
// into OUT in the form the first-run setup writes them (two-space indent,
// line feeds), for the build to put into the shipped screens, so that the
// screens never keep a copy of their own. A "<" inside a text is written
// as its escape, which keeps the JSON the same and the page's script
// element closed only where the page closes it.
#include <fstream>
#include <iostream>
#include <string>

#include "common/json.h"
#include "settings/sorune_settings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: settings_defaults OUT\n";
    return 2;
  }
  std::string text;
  for (char c : sorune::json::dump_indented(sorune::DEFAULTS(), 2)) {
    if (c == '<') text += "\\u003c";
    else text += c;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "settings_defaults: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}

// import_readback: what sorune's import makes of an export, as JSON, for the
// browser test of the import configuration screen, which compares its
// preview with it.
//
//   import_readback EXPORT CONFIG    every record of read_any(EXPORT,
//                                    load_config(CONFIG)) as one JSON array
//                                    (a .csv goes through read_csv)
//   import_readback --rows LABEL FILE
//                                    {"sep": ..., "rows": [[...], ...]}: the
//                                    file decoded with LABEL and split into
//                                    rows at the separator the reader sniffs
//   import_readback --decode LABEL FILE
//                                    the file decoded with LABEL, as one JSON
//                                    text
//
// The one line of output is the JSON, or, when the reader refuses, its
// message; the exit status is then 1.
#include <iostream>
#include <string>

#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "import/csv_parser.h"
#include "import/import_config.h"
#include "import/sorune_import.h"
#include "model/record_json.h"

int main(int argc, char** argv) {
  using sorune::Json;
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (argc == 4 && (mode == "--rows" || mode == "--decode")) {
      const std::string decoded = sorune::text::decode(sorune::files::read_all(argv[3]), argv[2]);
      if (mode == "--decode") {
        std::cout << sorune::json::dump_line(Json(decoded)) << "\n";
        return 0;
      }
      const char sep = sorune::_sniff_delim(decoded);
      Json out{{"sep", std::string(1, sep)}, {"rows", sorune::parse_csv(decoded, sep)}};
      std::cout << sorune::json::dump_line(out) << "\n";
      return 0;
    }
    if (argc == 3 && mode.rfind("--", 0) != 0) {
      const sorune::ImportConfig config = sorune::load_config(argv[2]);
      std::cout << sorune::json::dump_line(sorune::records_json(sorune::read_any(argv[1], config))) << "\n";
      return 0;
    }
  } catch (const std::exception& e) {
    std::cout << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: import_readback EXPORT CONFIG | --rows LABEL FILE | --decode LABEL FILE\n";
  return 2;
}

// Choosing the import configuration of a CSV or Excel file: the one the
// caller says the clinic chose, else the one whose columns the file's header
// holds; and how every configuration fits the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/config_fit.h"

namespace sorune {

// The configuration chosen for one file.
struct ImportChoice {
  std::string path;  // the configuration to use
  std::string name;  // its display name (list_configs)
  // Why this one, for the log; "" when there was only one to take.
  std::string reason;
  // How each non-sample configuration fits the file, in file-name order;
  // absent when the file's header was not looked at (one configuration, or
  // the clinic's choice named it), empty when the file could not be read.
  std::optional<std::vector<ConfigFit>> fits;
};

// The import configuration for the export at `file`, among the
// configurations whose file names do not begin with "_" (samples):
// - the only one;
// - else the one whose file name is `chosen` exactly (the clinic's choice,
//   which the caller reads from wherever it keeps it);
// - else the file's header is read once and the one configuration whose
//   named columns all stand in it is taken (a grid export fits every one);
// - when several fit, the first of them in file-name order; when none does,
//   or the header cannot be read, the first that can be loaded (the first
//   of all when none can, whose loading then says what is wrong).
// Absent when there is no configuration. A configuration or file that cannot
// be read never makes the choice fail.
std::optional<ImportChoice> choose_import_config(std::string_view file,
                                                 const std::optional<std::string>& chosen = std::nullopt);

// How every non-sample configuration fits the export at `file`, reading its
// header once; empty when there is no configuration or the file cannot be
// read.
std::vector<ConfigFit> fit_import_configs(std::string_view file);

}  // namespace sorune

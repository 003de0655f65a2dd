// Choosing the import configuration of a CSV or Excel file: the one the
// state names, else the one whose columns the file's header holds; and what
// the unreadable-file page says about the configurations.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "import/config_fit.h"
#include "report/error_page.h"

namespace sorune {

// The configuration chosen for one file.
struct ImportChoice {
  std::string path;  // the configuration to use
  std::string name;  // its display name (list_configs)
  // Why this one, for the log; "" when there was only one to take.
  std::string reason;
  // How each non-sample configuration fits the file, in file-name order;
  // absent when the file's header was not looked at (one configuration, or
  // the state named it), empty when the file could not be read.
  std::optional<std::vector<ConfigFit>> fits;
};

// The import configuration for the export at `file`, among the
// configurations whose file names do not begin with "_" (samples):
// - the only one;
// - else the one whose file name the state's import_config holds exactly;
// - else the file's header is read once and the one configuration whose
//   named columns all stand in it is taken (a grid export fits every one);
// - when several fit, the first of them in file-name order; when none does,
//   or the header cannot be read, the first that can be loaded (the first
//   of all when none can, whose loading then says what is wrong).
// Absent when there is no configuration. A configuration or file that cannot
// be read never makes the choice fail.
std::optional<ImportChoice> choose_import_config(std::string_view file);

// How every non-sample configuration fits the export at `file`, reading its
// header once; empty when there is no configuration or the file cannot be
// read.
std::vector<ConfigFit> fit_import_configs(std::string_view file);

// The failure of a CSV or Excel file that gave no record while no
// configuration fits it: `message`, then one line per configuration on what
// it missed. A ReadError like any other; `fits` is kept for the
// unreadable-file page.
class NoFittingConfigError : public ReadError {
 public:
  NoFittingConfigError(std::string_view message, std::vector<ConfigFit> fits);
  const std::vector<ConfigFit>& fits() const { return fits_; }

 private:
  std::vector<ConfigFit> fits_;
};

// What the unreadable-file page says about import configurations when the
// file at `path` failed with the exception in flight (call inside a catch
// block): nothing for a PDF; for a CSV or Excel file the link to the
// configuration screen, and the configurations tried with what each missed
// when the failure is a NoFittingConfigError, found through any context
// wrapped around it.
ImportHelp import_help_current(std::string_view path);

}  // namespace sorune

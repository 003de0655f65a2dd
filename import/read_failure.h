// Why a file gave no check result, as a value: its kind, decided once where
// the failure is caught, the cause the staff read, how the import
// configurations fit the file, and the trace for the log and the folded
// block of the unreadable-file page.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"
#include "import/config_fit.h"

namespace sorune {

struct ReadFailure {
  enum class Kind {
    no_config,          // a CSV or Excel file, and no import configuration at all
    no_fitting_config,  // a CSV or Excel file that no configuration fits, and nothing read
    no_records,         // read through, but not one appointment in it
    empty_file,         // a file of 0 bytes: an export that went wrong
    read_error,         // one of sorune's own failures: its message says what
    other,              // a failure from outside (a library's words), or unknown
  };
  Kind kind = Kind::other;
  // What the staff read, in plain Japanese; "" for `other`.
  std::string cause;
  // no_fitting_config: how each configuration fits the file, in file-name
  // order. The header rows they hold are file content: they go on the page,
  // never into the trace (which is logged).
  std::vector<ConfigFit> fits;
  // The failure trace: logged, and folded away at the end of the page; ""
  // for none.
  std::string trace;

  // Puts `line` outside the context lines the trace has ("while reading
  // X"), made safe and kept to one line as a thrown failure's context.
  void add_context(const std::string& line);
};

// A failure the readers give as a value (no_config, no_fitting_config,
// no_records, empty_file): `cause`, then for no_fitting_config one line per
// configuration on what it missed, ends the trace as a ReadError would.
ReadFailure read_failure(ReadFailure::Kind kind, const std::string& cause, std::vector<ConfigFit> fits = {});

// The failure in flight (call inside a catch block): read_error for one of
// sorune's own failures and for memory running out, whose messages are
// written for the staff; other for anything else.
ReadFailure read_failure_current();

// The failure's message as a ReadError would carry it (a command's one line
// of standard error): the cause and, for no_fitting_config, the lines on
// what each configuration missed.
std::string failure_message(const ReadFailure& failure);

}  // namespace sorune

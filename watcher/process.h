// The one pipeline: an exported appointment file becomes a result page (or
// the unreadable-file page), the file moves into 済み (or エラー), and the
// page opens in the browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "watcher/filing.h"
#include "watcher/watcher.h"

namespace sorune {

// What became of a file handed to process().
struct ProcessResult {
  enum class Outcome {
    checked,   // a result page opened
    failed,    // the unreadable-file page opened
    replaced,  // the file changed while it was checked: put back, no page
    taken,     // another process took it first (or it is gone): nothing done
    held,      // another program holds it open: left where it is, no page
  };
  Outcome outcome = Outcome::taken;
  std::string name;            // the file's name as shown
  std::optional<std::string> page;
  bool moved = false;          // the file left the drop folder
  FileFailure failure;         // why it was held, or could not be moved
};

// Processes one file end to end: claims it, reads and checks it, writes and
// opens its page, files it into 済み or エラー. A file that cannot be filed
// goes back into the drop folder and is remembered in the state (not taken
// up again until it changes), and its page says so. Only a failure inside
// the failure branch, and a write that finds no room (a FileError whose
// fault is FileTrouble::disk_full, never blamed on the file), reach the
// caller; the file is then back in the drop folder. `started` gives the time stamp of every name the call produces
// (absent: the watcher's clock now).
ProcessResult process(Watcher& watcher, std::string_view path, std::optional<TimePoint> started = std::nullopt);

// Checks a file where it lies, outside the drop folder (a list dragged onto
// the program): the result page, or the unreadable-file page, is written and
// opened as process() does, and the file itself is neither moved nor
// remembered. Only a failure to write the unreadable-file page, and a write
// that finds no room, reach the caller.
ProcessResult check_in_place(Watcher& watcher, std::string_view path, std::optional<TimePoint> started = std::nullopt);

}  // namespace sorune

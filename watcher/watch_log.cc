#include "watcher/watch_log.h"

#include <chrono>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "platform/file_move.h"
#include "platform/file_write.h"
#include "watcher/drop_folder.h"
#include "watcher/local_time.h"

namespace sorune {

void log(std::string_view msg) {
  const std::string& path = places().LOG_FILE;
  std::string entry = log_time_text(std::chrono::system_clock::now()) + " ";
  // Failure texts come from outside too: the log stays valid UTF-8 whatever
  // they held.
  entry += safe_text::clean(msg);
  entry += '\n';
  entry = files::with_platform_line_ends(entry);
  // A manual check may append while the watcher does: the whole entry goes
  // out in one write to a file opened for appending, so entries never mix.
  // The log is made for its user only.
  if (std::error_code ec = platform::append_once(path, entry)) {
    const FileFault fault{platform::trouble_of(ec), path, entry.size()};
    if (fault.trouble == platform::FileTrouble::disk_full) throw FileError(no_room_message(path), fault);
    throw FileError("記録ファイルに書き込めません: " + log_value(path), fault);
  }
}

std::string log_value(std::string_view outside) { return safe_text::quote(outside, 0); }

}  // namespace sorune

// Tightening what an earlier version left open: the data folder and the
// drop folder, their sub-folders and the files in them, were made readable
// by every account on the machine (0755 folders, 0644 pages and exports).
// Every setup narrows them to their user (platform/owner_only.h) and logs
// once what it changed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sorune {

struct Tightened {
  std::vector<std::string> folders;  // full paths of the folders narrowed, in walking order
  std::size_t files = 0;             // how many files were narrowed
  bool empty() const { return folders.empty() && files == 0; }
};

// Narrows BASE and INBOX and everything below them that others may read:
// folders to 0700, regular files to 0600, except the files lying directly in
// INBOX (exports waiting to be filed, which the filing narrows). Symbolic
// links are neither changed nor followed, and nothing outside the two
// folders is touched. Nothing on Windows. Never throws.
Tightened tighten_places();

// The log line for `t`: the folders by their full paths, then the number
// of files; no file's name (an export's name may hold a patient's).
std::string tightened_line(const Tightened& t);

// tighten_places, and the log line when anything changed. A failure to log
// rises as the log's failures do.
void tighten_and_log();

}  // namespace sorune

// The watcher state ".watch_state.json": what the watcher remembers across
// restarts (the day of the last run, settled reminders, files it could not
// move out of the drop folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "platform/file_identity.h"

namespace sorune {

// The state file's map; an empty object for any failure (missing, not JSON,
// a byte-order mark, JSON that is not an object). Never throws.
Json load_state();
// The state file's map, or absent when it is missing or damaged (where
// load_state gives an empty map). Never throws.
std::optional<Json> read_state_file();
// Replaces the state file with the one-line form of `state` (keys in their
// order, non-ASCII as is, no line end), through a temporary file beside it
// and a rename, so a crash never leaves half a file. Throws FileError; the
// temporary file does not outlive a failed write (a full disk).
void save_state(const Json& state);

// The state key of the files that could not be moved out of the drop folder:
// {"<name>": {"size": N, "mtime": T}, ...}. Such a file was checked once; it
// is not taken up again until it changes or goes.
inline constexpr std::string_view UNMOVED_KEY = "unmoved";

// The file is known by its name, size and modification time: the same
// file with other contents differs in size or time.
void remember_unmoved(Json& state, std::string_view name, const platform::FileIdentity& seen);
bool is_unmoved(const Json& state, std::string_view name, const platform::FileIdentity& seen);
// Forgets the entry of `name`; true when there was one.
bool forget_unmoved(Json& state, std::string_view name);
// The names remembered, for the watcher to tidy up.
std::vector<std::string> unmoved_names(const Json& state);

}  // namespace sorune

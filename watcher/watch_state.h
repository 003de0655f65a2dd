// The watcher state ".watch_state.json": what the watcher remembers across
// restarts (the day of the last run, settled reminders, files it could not
// move out of the drop folder). The watcher and a manual check save it at
// any moment, so a save states only the change it makes, and that change is
// made to the file as it is then, under a lock the two share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "platform/file_identity.h"

namespace sorune {

// The file in the data folder whose lock gives one process at a time the
// turn to read and rewrite the state file.
inline constexpr std::string_view STATE_LOCK_NAME = ".watch_state.lock";

// The state file's map; an empty object for any failure (missing, not JSON,
// a byte-order mark, JSON that is not an object). Never throws.
Json load_state();
// The state file's map, or absent when it is missing or damaged (where
// load_state gives an empty map). Never throws.
std::optional<Json> read_state_file();

// A change to the state, as the one who makes it states it: keys set or
// erased, at the top level or as members of an object-valued key (the
// entries of UNMOVED_KEY). Every other key stays as the file has it.
class StateChange {
 public:
  StateChange& set(std::string key, Json value);
  StateChange& erase(std::string key);
  // Sets `member` of the object at `key`; a `key` that holds no object
  // becomes one.
  StateChange& set_member(std::string key, std::string member, Json value);
  // Erases `member` of the object at `key`, if it is there.
  StateChange& erase_member(std::string key, std::string member);
  // Adds the steps of `later` after this change's own.
  StateChange& append(const StateChange& later);

  bool empty() const { return steps_.empty(); }
  // Makes the change in `state` (an object), step by step in order; the
  // same change made twice gives what it gave once.
  void apply_to(Json& state) const;

 private:
  struct Step {
    std::string key;
    std::optional<std::string> member;  // absent: the key itself
    std::optional<Json> value;          // absent: erased
  };
  std::vector<Step> steps_;
};

// Saves `change`: waits for the state lock (STATE_LOCK_NAME beside the
// state file), reads the file afresh, makes the change and writes the file
// back, then lets the lock go; what another process saved meanwhile stays.
// A file that is missing or damaged gives way to `base` (the caller's own
// view of the state) with the change made in it. Returns the state as
// written. Throws FileError when the lock cannot be taken (no data folder)
// or the file cannot be written; the file is then as it was.
Json update_state(const StateChange& change, const Json& base = Json::object());

// Replaces the state file with the one-line form of `state` (keys in their
// order, non-ASCII as is, no line end), through a temporary file beside it
// and a rename, so a crash never leaves half a file. Throws FileError; the
// temporary file does not outlive a failed write (a full disk). Without the
// lock and the merge: the program saves through update_state.
void write_state_file(const Json& state);

// The state key of the files that could not be moved out of the drop folder:
// {"<name>": {"size": N, "mtime": T}, ...}. Such a file was checked once; it
// is not taken up again until it changes or goes.
inline constexpr std::string_view UNMOVED_KEY = "unmoved";

// The file is known by its name, size and modification time: the same
// file with other contents differs in size or time.
StateChange remember_unmoved(std::string_view name, const platform::FileIdentity& seen);
bool is_unmoved(const Json& state, std::string_view name, const platform::FileIdentity& seen);
// The change that forgets the entry of `name`.
StateChange forget_unmoved(std::string_view name);
// The names remembered, for the watcher to tidy up.
std::vector<std::string> unmoved_names(const Json& state);

}  // namespace sorune

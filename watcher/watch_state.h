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

// What stands at the state file's place.
struct StateFile {
  enum class Found {
    missing,  // nothing
    good,     // a JSON object in plain UTF-8
    damaged,  // anything else: not JSON, cut short, a byte-order mark, not an
              // object, not a regular file, unreadable
  };
  Found found = Found::missing;
  // good: the map; damaged: the members that could still be read (see
  // internal::salvage_state), an object.
  Json state = Json::object();
  // damaged: why, in the words of the failure, for the log.
  std::string problem;
};
// Looks at the state file as it is now. Never throws.
StateFile inspect_state_file();

// The state file's map; for a damaged file the members that could still be
// read, an empty object when none (or no file). Never throws.
Json load_state();
// The state file's map, or absent when it is missing or damaged. Never
// throws.
std::optional<Json> read_state_file();

namespace internal {
// The members of a damaged state text that can still be read: the text cut
// after its last whole value and closed (a text cut short, garbage after
// the object), a byte-order mark in front dropped; an empty object when
// nothing reads.
Json salvage_state(std::string_view text);
// `salvaged` with the members of `held` over it: members of both that are
// objects are merged member by member, `held` winning.
Json merge_state(Json salvaged, const Json& held);
}  // namespace internal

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
// A missing file gives way to `base` (the caller's own view of the state)
// with the change made in it. A damaged file is never written over: it is
// moved aside as "{STATE_FILE}.damaged-{stamp}" and the log says so once,
// and what could be read of it, with `base` over it, is what the change is
// made in. Returns the state as written. Throws FileError when the lock
// cannot be taken (no data folder), a damaged file cannot be moved aside or
// the file cannot be written; a disk without room shows in the fault.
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

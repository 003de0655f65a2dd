#include "watcher/watch_state.h"

#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "platform/file_lock.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"

namespace sorune {

std::optional<Json> read_state_file() {
  try {
    const std::string bytes = files::read_all(places().STATE_FILE);
    // The state is plain UTF-8; a file saved with a byte-order mark by an
    // editor counts as damaged rather than being guessed at.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return std::nullopt;
    Json doc = json::parse(bytes);
    if (doc.is_object()) return doc;
  } catch (...) {
  }
  return std::nullopt;
}

Json load_state() {
  std::optional<Json> state = read_state_file();
  return state ? *state : Json::object();
}

StateChange& StateChange::set(std::string key, Json value) {
  steps_.push_back({std::move(key), std::nullopt, std::move(value)});
  return *this;
}

StateChange& StateChange::erase(std::string key) {
  steps_.push_back({std::move(key), std::nullopt, std::nullopt});
  return *this;
}

StateChange& StateChange::set_member(std::string key, std::string member, Json value) {
  steps_.push_back({std::move(key), std::move(member), std::move(value)});
  return *this;
}

StateChange& StateChange::erase_member(std::string key, std::string member) {
  steps_.push_back({std::move(key), std::move(member), std::nullopt});
  return *this;
}

StateChange& StateChange::append(const StateChange& later) {
  steps_.insert(steps_.end(), later.steps_.begin(), later.steps_.end());
  return *this;
}

void StateChange::apply_to(Json& state) const {
  for (const Step& step : steps_) {
    if (!step.member) {
      if (step.value) {
        state[step.key] = *step.value;
      } else {
        state.erase(step.key);
      }
      continue;
    }
    auto it = state.find(step.key);
    if (!step.value) {
      if (it != state.end() && it->is_object()) it->erase(*step.member);
      continue;
    }
    Json& holder = state[step.key];
    if (!holder.is_object()) holder = Json::object();
    holder[*step.member] = *step.value;
  }
}

Json update_state(const StateChange& change, const Json& base) {
  const std::string lock_path = files::join(places().BASE, STATE_LOCK_NAME);
  std::optional<platform::FileLock> lock;
  try {
    lock.emplace(lock_path, platform::LockWait::until_free);
  } catch (const std::system_error& e) {
    throw FileError("状態ファイルの順番待ちの目印「" + log_value(lock_path) + "」を作れません（" + e.code().message() + "）");
  }
  // Read inside the lock: whatever another process saved before its turn
  // ended is in the file now, and stays.
  std::optional<Json> on_disk = read_state_file();
  Json state = on_disk ? std::move(*on_disk) : base;
  if (!state.is_object()) state = Json::object();
  change.apply_to(state);
  write_state_file(state);
  return state;
}

void write_state_file(const Json& state) {
  // Replaced whole or not at all: a crash in the middle of the write leaves
  // the old state, never half a file.
  files::write_all(places().STATE_FILE, json::dump_line(state));
}

StateChange remember_unmoved(std::string_view name, const platform::FileIdentity& seen) {
  Json entry = Json::object();
  entry["size"] = seen.size;
  entry["mtime"] = seen.mtime_ns;
  return StateChange().set_member(std::string(UNMOVED_KEY), std::string(name), std::move(entry));
}

bool is_unmoved(const Json& state, std::string_view name, const platform::FileIdentity& seen) {
  auto unmoved = state.find(std::string(UNMOVED_KEY));
  if (unmoved == state.end() || !unmoved->is_object()) return false;
  auto entry = unmoved->find(std::string(name));
  if (entry == unmoved->end() || !entry->is_object()) return false;
  auto size = entry->find("size");
  auto mtime = entry->find("mtime");
  return size != entry->end() && mtime != entry->end() && size->is_number_unsigned() && mtime->is_number_integer() &&
         size->get<std::uintmax_t>() == seen.size && mtime->get<std::int64_t>() == seen.mtime_ns;
}

StateChange forget_unmoved(std::string_view name) {
  return StateChange().erase_member(std::string(UNMOVED_KEY), std::string(name));
}

std::vector<std::string> unmoved_names(const Json& state) {
  std::vector<std::string> out;
  auto unmoved = state.find(std::string(UNMOVED_KEY));
  if (unmoved == state.end() || !unmoved->is_object()) return out;
  for (auto it = unmoved->begin(); it != unmoved->end(); ++it) out.push_back(it.key());
  return out;
}

}  // namespace sorune

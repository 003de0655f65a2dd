#include "watcher/watch_state.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "platform/file_lock.h"
#include "platform/file_move.h"
#include "watcher/drop_folder.h"
#include "watcher/local_time.h"
#include "watcher/watch_log.h"

namespace sorune {

namespace internal {

Json salvage_state(std::string_view text) {
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
  // Where a value ends inside the text: before a comma or after a closing
  // bracket, with the brackets then open. Closed there, the text is the
  // members read so far; the latest cut that parses keeps the most.
  struct Cut {
    std::size_t at;
    std::string closers;
  };
  std::vector<Cut> cuts;
  std::string open;
  bool in_text = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_text) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_text = false;
      }
      continue;
    }
    const auto closers = [&] { return std::string(open.rbegin(), open.rend()); };
    if (c == '"') {
      in_text = true;
    } else if (c == '{' || c == '[') {
      open += c == '{' ? '}' : ']';
    } else if ((c == '}' || c == ']') && !open.empty()) {
      open.pop_back();
      cuts.push_back({i + 1, closers()});
      if (open.empty()) break;
    } else if (c == ',' && !open.empty()) {
      cuts.push_back({i, closers()});
    }
  }
  for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
    try {
      Json doc = json::parse(std::string(text.substr(0, it->at)) + it->closers);
      if (doc.is_object()) return doc;
    } catch (...) {
    }
  }
  return Json::object();
}

Json merge_state(Json salvaged, const Json& held) {
  if (!salvaged.is_object()) salvaged = Json::object();
  if (!held.is_object()) return salvaged;
  for (auto it = held.begin(); it != held.end(); ++it) {
    Json& into = salvaged[it.key()];
    if (into.is_object() && it.value().is_object()) {
      for (auto member = it.value().begin(); member != it.value().end(); ++member) into[member.key()] = member.value();
    } else {
      into = it.value();
    }
  }
  return salvaged;
}

}  // namespace internal

StateFile inspect_state_file() {
  StateFile file;
  const std::string& path = places().STATE_FILE;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(files::to_path(path), ec))) return file;
  file.found = StateFile::Found::damaged;
  std::string bytes;
  try {
    bytes = files::read_all(path);
  } catch (const std::exception& e) {
    file.problem = e.what();
    return file;
  }
  try {
    // The state is plain UTF-8; a byte-order mark put in front by an editor
    // is damage, though what follows it may still be read.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) throw ValueError("先頭に BOM（バイト順マーク）があります");
    Json doc = json::parse(bytes, "状態ファイル");
    if (!doc.is_object()) throw ValueError("中身が { で始まる JSON のオブジェクトではありません");
    file.found = StateFile::Found::good;
    file.state = std::move(doc);
  } catch (const std::exception& e) {
    file.problem = e.what();
    file.state = internal::salvage_state(bytes);
  }
  return file;
}

std::optional<Json> read_state_file() {
  StateFile file = inspect_state_file();
  if (file.found != StateFile::Found::good) return std::nullopt;
  return std::move(file.state);
}

Json load_state() {
  StateFile file = inspect_state_file();
  return file.found == StateFile::Found::missing ? Json::object() : std::move(file.state);
}

namespace {

// Moves a damaged state file aside under "{STATE_FILE}.damaged-{stamp}"
// (a number added when that is taken) and says so in the log, once: the
// file is gone from its place, and the save that follows puts a whole one
// there. Throws FileError when it cannot be moved, so that nothing is
// written over it.
void set_aside_damaged(const StateFile& file, std::size_t kept) {
  const std::string& path = places().STATE_FILE;
  const std::string stamp = file_stamp(std::chrono::system_clock::now());
  std::error_code ec;
  for (int n = 1; n <= 99; ++n) {
    const std::string aside = path + ".damaged-" + stamp + (n == 1 ? "" : "_" + std::to_string(n));
    const platform::FileTrouble trouble = platform::rename_no_replace(path, aside, ec);
    if (trouble == platform::FileTrouble::exists) continue;
    if (trouble != platform::FileTrouble::none) break;
    try {
      log("状態ファイル「" + log_value(files::file_name(path)) + "」が壊れていたため、「" +
          log_value(files::file_name(aside)) + "」として残し、読み取れた " + std::to_string(kept) +
          " 件の記録で続けます（" + log_value(file.problem) + "）");
    } catch (...) {
      // Set aside all the same: a log that cannot be written says nothing.
    }
    return;
  }
  throw FileError("壊れた状態ファイル「" + log_value(path) + "」を控えに移せません（" + ec.message() + "）",
                  FileFault{platform::trouble_of(ec), path, 0});
}

}  // namespace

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
    throw FileError("状態ファイルの順番待ちの目印「" + log_value(lock_path) + "」を作れません（" + e.code().message() + "）",
                    FileFault{platform::trouble_of(e.code()), lock_path, 0});
  }
  // Read inside the lock: whatever another process saved before its turn
  // ended is in the file now, and stays. A damaged file is set aside, and
  // what could be read of it stays under the caller's own view.
  StateFile file = inspect_state_file();
  Json state;
  if (file.found == StateFile::Found::good) {
    state = std::move(file.state);
  } else if (file.found == StateFile::Found::damaged) {
    state = internal::merge_state(std::move(file.state), base);
    set_aside_damaged(file, state.size());
  } else {
    state = base;
  }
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

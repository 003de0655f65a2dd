#include "watcher/watch_state.h"

#include "common/files.h"
#include "watcher/drop_folder.h"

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

void save_state(const Json& state) {
  // Replaced whole or not at all: a crash in the middle of the write leaves
  // the old state, never half a file.
  files::write_all(places().STATE_FILE, json::dump_line(state));
}

void remember_unmoved(Json& state, std::string_view name, const platform::FileIdentity& seen) {
  Json& unmoved = state[std::string(UNMOVED_KEY)];
  if (!unmoved.is_object()) unmoved = Json::object();
  Json entry = Json::object();
  entry["size"] = seen.size;
  entry["mtime"] = seen.mtime_ns;
  unmoved[std::string(name)] = entry;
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

bool forget_unmoved(Json& state, std::string_view name) {
  auto unmoved = state.find(std::string(UNMOVED_KEY));
  if (unmoved == state.end() || !unmoved->is_object()) return false;
  return unmoved->erase(std::string(name)) > 0;
}

std::vector<std::string> unmoved_names(const Json& state) {
  std::vector<std::string> out;
  auto unmoved = state.find(std::string(UNMOVED_KEY));
  if (unmoved == state.end() || !unmoved->is_object()) return out;
  for (auto it = unmoved->begin(); it != unmoved->end(); ++it) out.push_back(it.key());
  return out;
}

}  // namespace sorune

#include "watcher/private_places.h"

#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "platform/owner_only.h"
#include "platform/sorune_paths.h"
#include "watcher/drop_folder.h"
#include "watcher/watch_log.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

// Deep enough for every folder sorune makes (取り込み設定 in BASE; 済み,
// エラー and チェック中 in INBOX) and whatever a clinic sorted into them.
constexpr int kMaxDepth = 4;

// Narrows `top` and what lies below it; with `skip_top_files`, the files
// directly in `top` stay as they are.
void tighten_tree(const std::string& top, bool skip_top_files, Tightened& out) {
  if (platform::restrict_to_owner(top)) out.folders.push_back(top);
  std::error_code ec;
  // The iterator does not enter linked folders; restrict_to_owner does not
  // follow a link either.
  fs::recursive_directory_iterator it(files::to_path(top), fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (it.depth() >= kMaxDepth) it.disable_recursion_pending();
    std::error_code kind_ec;
    const fs::file_status st = it->symlink_status(kind_ec);
    if (kind_ec) continue;
    const std::string path = files::from_path(it->path());
    if (fs::is_directory(st)) {
      if (platform::restrict_to_owner(path)) out.folders.push_back(path);
    } else if (fs::is_regular_file(st) && !(skip_top_files && it.depth() == 0)) {
      if (platform::restrict_to_owner(path)) ++out.files;
    }
  }
}

}  // namespace

Tightened tighten_places() {
  Tightened out;
  // Windows gives access by inheritance, not by modes: nothing to narrow.
  if (IS_WIN) return out;
  try {
    const WatchPlaces& p = places();
    tighten_tree(p.BASE, false, out);
    // The exports just dropped into the drop folder are left to the filing,
    // which narrows each as it moves it: narrowing them here would log a
    // line at every start after a drop.
    tighten_tree(p.INBOX, true, out);
  } catch (...) {
    // Out of memory listing a folder: what was narrowed stays narrowed.
  }
  return out;
}

std::string tightened_line(const Tightened& t) {
  std::string line = "ほかのユーザーが読めないよう、本人だけが開けるようにしました:";
  std::string sep = " フォルダ ";
  for (const std::string& folder : t.folders) {
    line += sep + log_value(folder);
    sep = "、";
  }
  if (t.files > 0) line += "（ファイル " + std::to_string(t.files) + " 件）";
  return line;
}

void tighten_and_log() {
  const Tightened t = tighten_places();
  if (!t.empty()) log(tightened_line(t));
}

}  // namespace sorune

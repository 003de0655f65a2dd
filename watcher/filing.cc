#include "watcher/filing.h"

#include <filesystem>

#include "common/files.h"
#include "platform/file_write.h"
#include "platform/owner_only.h"
#include "watcher/drop_folder.h"

namespace fs = std::filesystem;

namespace sorune {

namespace {

using platform::FileTrouble;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest head of `s` of at most `n` bytes that ends on a code point.
std::string_view head_of(std::string_view s, std::size_t n) {
  if (n >= s.size()) return s;
  while (n > 0 && continuation(s[n])) --n;
  return s.substr(0, n);
}

// The longest tail of `s` of at most `n` bytes that starts on a code point.
std::string_view tail_of(std::string_view s, std::size_t n) {
  if (n >= s.size()) return s;
  std::size_t at = s.size() - n;
  while (at < s.size() && continuation(s[at])) ++at;
  return s.substr(at);
}

FileFailure failure_of(const std::error_code& ec) { return {platform::trouble_of(ec), ec}; }

std::string checking_lock_path() { return files::join(places().BASE, CHECKING_LOCK_NAME); }

// A hold on the checking lock, shared with the other checks; null when the
// lock file cannot be made (no data folder).
std::shared_ptr<platform::FileLock> hold_checking() {
  try {
    return std::make_shared<platform::FileLock>(checking_lock_path(), platform::LockWait::until_free,
                                                platform::LockShare::shared);
  } catch (...) {
    return nullptr;
  }
}

// Moves `from` into the drop folder as `name`, or the first free
// numbered_name of it. The new path, or the failure.
std::optional<std::string> put_into_inbox(const std::string& from, const std::string& name, FileFailure& failure) {
  for (int n = 1; n <= 999; ++n) {
    const std::string back = files::join(places().INBOX, numbered_name(name, n));
    std::error_code ec;
    const FileTrouble trouble = platform::rename_no_replace(from, back, ec);
    if (trouble == FileTrouble::none) return back;
    if (trouble != FileTrouble::exists) {
      failure = {trouble, ec};
      return std::nullopt;
    }
  }
  failure = {FileTrouble::exists, {}};
  return std::nullopt;
}

// Copies `src` to `target` with its modification time, then deletes `src`.
// All or nothing: when the copy does not come out whole or the original
// cannot be deleted (another program holds it), the copy is removed again.
// The copy is on the disk before the original goes, and the deletion too,
// so that a power cut leaves the file in one of the two places.
FileFailure copy_then_delete(const std::string& src, const std::string& target) {
  // copy_new refuses to replace a file that appeared meanwhile.
  std::error_code ec = files::copy_new(src, target);
  if (ec) return failure_of(ec);
  fs::remove(files::to_path(src), ec);
  if (!ec) {
    platform::flush_folder_of(src);
    return {FileTrouble::none, {}};
  }
  std::error_code ignored;
  fs::remove(files::to_path(target), ignored);
  return failure_of(ec);
}

}  // namespace

std::string fit_name(std::string_view prefix, std::string_view name, std::size_t limit) {
  if (prefix.size() + name.size() <= limit) return std::string(prefix) + std::string(name);
  const std::string_view mark = "…";
  std::size_t dot = name.rfind('.');
  // An "extension" longer than a few characters is part of the name.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 16) dot = name.size();
  const std::string_view stem = name.substr(0, dot);
  const std::string_view ext = name.substr(dot);
  const std::size_t fixed = prefix.size() + ext.size() + mark.size();
  const std::size_t room = limit > fixed ? limit - fixed : 0;
  const std::string_view head = head_of(stem, room - room / 2);
  const std::string_view tail = tail_of(stem, room / 2);
  return std::string(prefix) + std::string(head) + std::string(mark) + std::string(tail) + std::string(ext);
}

std::string numbered_name(std::string_view name, int n, std::size_t limit) {
  if (n <= 1) return std::string(name);
  std::size_t dot = name.rfind('.');
  // As in fit_name: a long "extension" is part of the name.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 16) dot = name.size();
  const std::string_view ext = name.substr(dot);
  const std::string mark = " (" + std::to_string(n) + ")";
  const std::size_t fixed = mark.size() + ext.size();
  const std::string_view stem = head_of(name.substr(0, dot), limit > fixed ? limit - fixed : 0);
  return std::string(stem) + mark + std::string(ext);
}

std::string trouble_text(FileTrouble trouble) {
  switch (trouble) {
    case FileTrouble::none:
      return "問題はありません";
    case FileTrouble::gone:
      return "ファイルが見つかりません";
    case FileTrouble::exists:
      return "同じ名前のファイルがすでにあります";
    case FileTrouble::held:
      return "ほかのプログラム（Excel など）がファイルを開いています";
    case FileTrouble::denied:
      return "フォルダやファイルに書き込む許可がありません（読み取り専用になっていませんか）";
    case FileTrouble::name_too_long:
      return "ファイル名が長すぎます";
    case FileTrouble::not_a_folder:
      return "移す先の「フォルダ」が、フォルダではなくファイルになっています";
    case FileTrouble::disk_full:
      return "ディスクの空きが足りません";
    case FileTrouble::other_volume:
      return "移す先が別のドライブにあります";
    case FileTrouble::other:
      break;
  }
  return "ファイルを移せませんでした";
}

std::string failure_text(const FileFailure& failure) {
  std::string text = trouble_text(failure.trouble);
  if (failure.code) text += "（エラー番号 " + std::to_string(failure.code.value()) + "）";
  return text;
}

Claim claim_file(std::string_view path) {
  const WatchPlaces& p = places();
  Claim claim;
  claim.path = std::string(path);
  claim.name = export_name(files::file_name(path));
  const std::string target = files::join(p.WORK_DIR, claim.name);
  // Held before the file enters WORK_DIR: no one ever sees it there unowned.
  claim.owner = hold_checking();
  // Twice: the folder may be removed by another process tidying up between
  // making it and moving into it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code ec;
    platform::make_owner_folders(p.WORK_DIR, ec);
    FileTrouble trouble = platform::rename_no_replace(std::string(path), target, ec);
    if (trouble == FileTrouble::none) {
      claim.outcome = Claim::Outcome::claimed;
      claim.path = target;
      return claim;
    }
    claim.failure = {trouble, ec};
    if (trouble == FileTrouble::gone) {
      claim.outcome = Claim::Outcome::gone;
      return claim;
    }
    if (trouble == FileTrouble::held) {
      claim.outcome = Claim::Outcome::held;
      return claim;
    }
    if (trouble != FileTrouble::not_a_folder) break;
  }
  // Anything else (a read-only drop folder, a file left under the same name
  // in チェック中): the file is checked where it stands.
  claim.outcome = Claim::Outcome::in_place;
  return claim;
}

std::string release_claim(const Claim& claim) {
  if (claim.outcome != Claim::Outcome::claimed) return claim.path;
  FileFailure failure;
  return put_into_inbox(claim.path, claim.name, failure).value_or(claim.path);
}

std::vector<PutBack> put_back_stranded() {
  std::vector<PutBack> found;
  const std::string& work = places().WORK_DIR;
  std::error_code ec;
  if (!fs::is_directory(files::to_path(work), ec)) return found;
  try {
    // Alone: no check holds a file now, and none claims one until the
    // files are back.
    const platform::FileLock alone(checking_lock_path(), platform::LockWait::try_once);
    if (!alone.held()) return found;
    std::vector<std::string> names;
    for (fs::directory_iterator it(files::to_path(work), ec), end; !ec && it != end; it.increment(ec)) {
      names.push_back(files::from_path(it->path().filename()));
    }
    for (const std::string& name : names) {
      PutBack entry;
      entry.name = name;
      std::optional<std::string> back = put_into_inbox(files::join(work, entry.name), entry.name, entry.failure);
      if (back) entry.back_as = files::file_name(*back);
      found.push_back(std::move(entry));
    }
  } catch (...) {
    // The lock cannot be made: the files wait for a later turn.
  }
  tidy_work_dir();
  return found;
}

void tidy_work_dir() {
  std::error_code ec;
  // remove() takes a folder only when it is empty: a file another process
  // is checking keeps it.
  if (fs::is_directory(files::to_path(places().WORK_DIR), ec)) fs::remove(files::to_path(places().WORK_DIR), ec);
}

MoveOutcome move_file(std::string_view path, std::string_view folder, std::string_view stamp, std::string_view name) {
  MoveOutcome out;
  try {
    std::error_code ec;
    platform::make_owner_folders(std::string(folder), ec);
    if (ec) {
      out.failure = failure_of(ec);
      return out;
    }
    // A taken name is an earlier export of the same name filed within the
    // same second (a manual check beside the watcher, say): both are kept.
    for (int n = 1; n <= 999; ++n) {
      const std::string prefix = std::string(stamp) + "_" + (n == 1 ? "" : std::to_string(n) + "_");
      const std::string target = files::join(folder, fit_name(prefix, name));
      FileTrouble trouble = platform::rename_no_replace(std::string(path), target, ec);
      if (trouble == FileTrouble::exists) continue;
      // Renaming fails across volumes (a 済み folder on another drive);
      // copying gets the file there all the same.
      if (trouble == FileTrouble::other_volume) {
        FileFailure copied = copy_then_delete(std::string(path), target);
        if (copied.trouble == FileTrouble::exists) continue;
        trouble = copied.trouble;
        ec = copied.code;
      }
      if (trouble == FileTrouble::none) {
        // A move keeps the export's mode, which the appointment system or
        // the umask gave it: filed, it is for its user only.
        platform::restrict_to_owner(target);
        out.moved_to = target;
      } else {
        out.failure = {trouble, ec};
      }
      return out;
    }
    out.failure = {FileTrouble::exists, {}};
  } catch (...) {
    // Out of memory building a name: the file stays where it is.
    out.failure = {FileTrouble::other, {}};
  }
  return out;
}

MoveOutcome move_file(std::string_view path, std::string_view folder, std::string_view stamp) {
  return move_file(path, folder, stamp, files::file_name(path));
}

}  // namespace sorune

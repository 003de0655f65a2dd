// A file's way through the drop folder: claimed for checking (moved into
// "チェック中", so that only one process ever checks it), then filed into
// "済み" or "エラー" under a time-stamped name, or put back when it could
// not be filed. Every move is all or nothing: a file is in one place only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_lock.h"
#include "platform/file_move.h"

namespace sorune {

// The longest file name, in UTF-8 bytes, that names are fitted into. 255 is
// the limit of the common file systems (bytes on Linux, UTF-16 units on
// Windows and macOS, which 255 bytes never exceed).
inline constexpr std::size_t NAME_LIMIT = 255;

// `prefix` + `name`, cut in the middle of the name's stem when the whole is
// longer than `limit` bytes: the prefix (a time stamp) and the extension
// stay, "…" marks the cut, and the cut falls on code-point boundaries.
std::string fit_name(std::string_view prefix, std::string_view name, std::size_t limit = NAME_LIMIT);

// `name` as the `n`th of its kind in a folder: `name` itself for 1, then
// "{stem} ({n}){extension}" ("予約一覧.csv" -> "予約一覧 (2).csv"), the stem
// cut on a code point when the whole would be longer than `limit` bytes.
std::string numbered_name(std::string_view name, int n, std::size_t limit = NAME_LIMIT);

// The file in the data folder that every check holds, shared, while it has
// a file in "チェック中": a file there while no one holds it was left by a
// check that ended before it filed it (its process killed, the PC switched
// off).
inline constexpr std::string_view CHECKING_LOCK_NAME = ".checking.lock";

// What a failed file operation met, with its error code for the log.
struct FileFailure {
  platform::FileTrouble trouble = platform::FileTrouble::other;
  std::error_code code;
};

// The failure in plain Japanese, for pages and notices ("ほかのプログラムが
// ファイルを開いています"...).
std::string trouble_text(platform::FileTrouble trouble);
// The same with the system's code, for the log: "...（エラー番号 13）".
std::string failure_text(const FileFailure& failure);

// A file taken from the drop folder for checking.
struct Claim {
  enum class Outcome {
    claimed,   // moved into WORK_DIR: `path` is where it is now
    in_place,  // it could not be moved there: checked where it stands
    gone,      // another process took it first, or it was deleted
    held,      // another program holds it open (Windows): wait until free
  };
  Outcome outcome = Outcome::gone;
  std::string path;   // where the file is to be read
  std::string name;   // its name as shown and filed (trailing dots and spaces dropped)
  FileFailure failure;  // why it stays in place, or is held
  // The check's hold on CHECKING_LOCK_NAME, from before the file entered
  // WORK_DIR until the claim ends; null where the lock file cannot be made.
  std::shared_ptr<platform::FileLock> owner;
};

// Claims the drop-folder file `path` into WORK_DIR under its export name.
// Never throws.
Claim claim_file(std::string_view path);

// Puts a claimed file back into the drop folder under its name, or under
// the first free numbered_name when a new file of that name was saved there
// meanwhile: never over another file. Returns where the file is now (still
// in WORK_DIR only when no name could be had). Never throws.
std::string release_claim(const Claim& claim);

// A file found in WORK_DIR that no check holds.
struct PutBack {
  std::string name;                    // its name in WORK_DIR
  std::optional<std::string> back_as;  // its name in the drop folder now; absent: it could not go back
  FileFailure failure;                 // why not
};

// Puts back into the drop folder, as release_claim does, every file of
// WORK_DIR while no check holds CHECKING_LOCK_NAME (taken alone for the
// while, so that no check claims meanwhile); nothing while one does, or
// when the lock cannot be had. Then removes WORK_DIR when empty. Returns
// the files found. Never throws.
std::vector<PutBack> put_back_stranded();

// Removes WORK_DIR when nothing is left in it. Never throws.
void tidy_work_dir();

// Moves `path` into `folder` as fit_name("{stamp}_", name). A file already
// there is never replaced (the next free "{stamp}_2_" prefix is taken). When
// renaming is not possible (another volume) the file is copied with its
// modification time and deleted; when the delete fails, the copy is removed
// again, so the file is only ever in one place. Returns the new path, or the
// failure (the file then stays at `path`). Never throws.
struct MoveOutcome {
  std::optional<std::string> moved_to;
  FileFailure failure;
};
MoveOutcome move_file(std::string_view path, std::string_view folder, std::string_view stamp, std::string_view name);
// The same, with the file's own name.
MoveOutcome move_file(std::string_view path, std::string_view folder, std::string_view stamp);

}  // namespace sorune

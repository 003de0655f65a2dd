#include "common/files.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>

#include "common/error.h"
#include "common/safe_text.h"
#include "platform/file_move.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/processes.h"
#include "platform/sorune_paths.h"

namespace fs = std::filesystem;

namespace sorune::files {

std::string file_name(std::string_view path) { return from_path(to_path(path).filename()); }

std::string extension_lower(std::string_view path) {
  std::string ext = from_path(to_path(path).extension());
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

bool exists(std::string_view path) {
  std::error_code ec;
  return fs::exists(to_path(path), ec);
}

bool is_dir(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(to_path(path), ec);
}

std::string read_all(std::string_view path, std::uintmax_t max_bytes) {
  std::string data;
  const platform::FileRead read = platform::read_regular(std::string(path), max_bytes, data);
  if (read.not_regular) {
    // A named pipe, a device or a folder under the name: never waited on.
    throw FileError("ふつうのファイルではないため読み込めません: " + safe_text::quote(path, 0),
                    FileFault{platform::FileTrouble::other, std::string(path), 0});
  }
  if (read.error) {
    throw FileError("ファイルを開けません: " + safe_text::quote(path, 0),
                    FileFault{platform::trouble_of(read.error), std::string(path), 0});
  }
  if (read.more) {
    throw FileError("ファイルが大きすぎます(" + std::to_string(std::max(read.size, max_bytes + 1)) + " バイト): " +
                    safe_text::quote(path, 0));
  }
  return data;
}

std::string with_line_ends(std::string_view text, bool windows) {
  if (!windows) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  char prev = '\0';
  for (char c : text) {
    if (c == '\n' && prev != '\r') out += '\r';
    out += c;
    prev = c;
  }
  return out;
}

std::string with_platform_line_ends(std::string_view text) { return with_line_ends(text, IS_WIN); }

std::string temp_path(std::string_view path) {
  // Named after this process and thread: two programs writing the same file
  // at once (two first runs, the watcher and a manual check saving the
  // state) each rename a whole file of their own, and the last one stays.
  const std::size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  return std::string(path) + "." + std::to_string(platform::current_process_id()) + "-" +
         std::to_string(thread % 1000000007u) + ".tmp";
}

namespace {

// Removes the temporary file `temp` when it is a file: a folder under its
// name is the user's.
void drop_temp(const fs::path& temp) {
  std::error_code ignored;
  if (fs::is_regular_file(fs::symlink_status(temp, ignored))) fs::remove(temp, ignored);
}

}  // namespace

void write_all(std::string_view path, std::string_view bytes) {
  // Written beside the file, flushed to the disk, and only then renamed
  // over it: a write cut short (a full disk, a crash, a power cut) leaves
  // the earlier file as it was, never half or none of either.
  const std::string target(path);
  const std::string temp = temp_path(path);
  // The trouble is told where it is met: a full disk is no fault of the
  // file being written.
  const auto fail = [&](const std::error_code& ec) {
    const FileFault fault{platform::trouble_of(ec), target, bytes.size()};
    if (fault.trouble == platform::FileTrouble::disk_full) return FileError(no_room_message(path), fault);
    return FileError("ファイルを書き込めません: " + safe_text::quote(path, 0), fault);
  };
  // A failed write removes what it made itself.
  if (std::error_code ec = platform::write_flushed(temp, bytes)) throw fail(ec);
  // Windows refuses to replace a file for a moment while another program
  // has it open (a virus scanner looking at it, another writer's rename):
  // tries again after 5, 10, 20 ... 320 ms, about two thirds of a second
  // in all, before the write fails.
  auto pause = std::chrono::milliseconds(5);
  std::error_code ec;
  for (int attempt = 0;; ++attempt) {
    if (!(ec = platform::replace_flushed(temp, target))) return;
    if (attempt == 7) break;
    std::this_thread::sleep_for(pause);
    pause *= 2;
  }
  drop_temp(to_path(temp));
  throw fail(ec);
}

std::error_code copy_new(std::string_view from, std::string_view to) {
  const fs::path src = to_path(from);
  std::error_code ec;
  if (!fs::is_regular_file(src, ec)) return ec ? ec : std::make_error_code(std::errc::invalid_argument);
  const fs::file_time_type mtime = fs::last_write_time(src, ec);
  if (ec) return ec;
  std::string bytes;
  try {
    bytes = read_all(from);
  } catch (const std::exception&) {
    return std::make_error_code(std::errc::io_error);
  }
  const std::string temp = temp_path(to);
  if ((ec = platform::write_flushed(temp, bytes))) return ec;
  fs::last_write_time(to_path(temp), mtime, ec);
  // The copy takes its name only whole, and never in place of a file that
  // stands there (one made meanwhile included).
  if (!ec) {
    const platform::FileTrouble trouble = platform::rename_no_replace(temp, std::string(to), ec);
    if (trouble == platform::FileTrouble::exists) ec = std::make_error_code(std::errc::file_exists);
  }
  if (ec) drop_temp(to_path(temp));
  return ec;
}

}  // namespace sorune::files

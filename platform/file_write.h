// Writing files so that a crash or a power cut leaves either the earlier
// file or the new one, never an empty or half-written one: the bytes are
// flushed to the disk before the rename that publishes them, and the rename
// itself is flushed too. Files made here are for their user only (see
// owner_only.h). One implementation per platform.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace sorune::platform {

// Writes `bytes` into the file `path` (UTF-8), made for its user only or
// emptied first, and flushes them to the disk before it returns. A symbolic
// link at `path` is not followed. On failure a file this call made or
// emptied is removed again, and the error code says why. Never throws.
std::error_code write_flushed(const std::string& path, std::string_view bytes);

// Renames `from` over `to`, replacing a file there, and flushes the rename
// to the disk (on POSIX the folder's entries; on Windows the move is
// written through). Never throws.
std::error_code replace_flushed(const std::string& from, const std::string& to);

// Flushes the entries of the folder `path` (a name added, renamed or
// removed) to the disk. Failures are ignored: some file systems cannot
// flush a folder. On Windows nothing: its moves are written through.
void flush_folder(const std::string& path);

// The folder that holds `path`: flush_folder of it.
void flush_folder_of(const std::string& path);

// Appends `bytes` to the file `path` in one write, creating the file for
// its user only when missing (and narrowing an older one that others could
// read). Writers appending at once never mix their bytes. Never throws.
std::error_code append_once(const std::string& path, std::string_view bytes);

// Whether `bytes` more would fit on the disk of `path` now: a file is made
// at `path` (for its user only; a file of that name is replaced), grown to
// that size, and removed again, so nothing is left behind. The error code
// says why not (a full disk, a quota, a limit on the file's size). Never
// throws.
std::error_code try_room(const std::string& path, std::uintmax_t bytes);

}  // namespace sorune::platform

// The identity from the attributes alone: opening the file for its number
// would fail while another program holds it exclusively.
#include "platform/windows_api.h"

#include "platform/file_identity.h"
#include "platform/verbatim_path_win.h"

namespace sorune::platform {

std::optional<FileIdentity> file_identity(const std::string& path) {
  const std::wstring wide = verbatim_path(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  FileIdentity id;
  id.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // 100-ns ticks since 1601, moved to 1970 so that nanoseconds fit.
  constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;
  id.mtime_ns = (static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kTicksTo1970)) * 100;
  return id;
}

}  // namespace sorune::platform

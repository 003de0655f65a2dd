// Windows only: the "\\?\" form of an absolute path, which Windows takes
// as it stands. A name ending in a dot or a space opens as listed (not as the
// shell trims it: "予約.csv." is not "予約.csv"), and paths past MAX_PATH
// work. Other paths come back as they are.
#pragma once

#include <string>

namespace sorune::platform {

std::wstring verbatim_path(const std::string& path);

}  // namespace sorune::platform

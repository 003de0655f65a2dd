// Windows: new folders inherit the access of their parent folder. The
// wide-character CreateDirectoryW that std::filesystem calls is given no
// security attributes, so nothing is added to what the user profile (or
// the folder the desktop was moved to) passes down.
#include "platform/owner_only.h"

#include <filesystem>

#include "platform/path_text.h"

namespace sorune::platform {

void make_owner_folders(const std::string& path, std::error_code& ec) {
  ec.clear();
  std::filesystem::create_directories(files::to_path(path), ec);
}

bool restrict_to_owner(const std::string&) { return false; }

}  // namespace sorune::platform

// Folders and files for their user only. Result pages and moved exports
// hold patient names, so on POSIX every folder sorune makes is 0700 and
// every file it writes 0600, whatever the umask. On Windows a new file or
// folder inherits the access of the folder it is made in (under the user
// profile: the user, SYSTEM and the administrators), which keeps other
// standard users out; nothing here adds to it.
#pragma once

#include <string>
#include <system_error>

namespace sorune::platform {

// Creates the folder `path` (UTF-8) and any missing parent, each for its
// user only. Folders that exist already are left as they are (see
// restrict_to_owner). The error code says why a folder could not be made;
// a folder standing there already is no error. Never throws.
void make_owner_folders(const std::string& path, std::error_code& ec);

// Narrows an existing regular file to 0600 or a folder to 0700 when group or
// others may use it; a symbolic link, and anything else, is left alone and
// never followed. True when the mode was changed. Nothing on Windows (see
// above). Never throws.
bool restrict_to_owner(const std::string& path);

}  // namespace sorune::platform

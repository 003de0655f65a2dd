#include "platform/file_move.h"

#include <cerrno>

namespace sorune::platform::internal {

FileTrouble trouble_of_errno(int err) {
  switch (err) {
    case 0:
      return FileTrouble::none;
    case ENOENT:
      return FileTrouble::gone;
    case EEXIST:
    case ENOTEMPTY:
      return FileTrouble::exists;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileTrouble::denied;
    case ENAMETOOLONG:
      return FileTrouble::name_too_long;
    case ENOTDIR:
      return FileTrouble::not_a_folder;
    case ENOSPC:
    // A file grown past what the file system (or a limit on the process)
    // lets one file be: no room for it all the same.
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return FileTrouble::disk_full;
    case EXDEV:
      return FileTrouble::other_volume;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return FileTrouble::held;
    default:
      return FileTrouble::other;
  }
}

}  // namespace sorune::platform::internal

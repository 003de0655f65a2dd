#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

#include "platform/console.h"

namespace sorune::platform {

void write_console(std::string_view text) {
  // A write to a pipe without reader raises SIGPIPE, whose default ends the
  // process. Block it for the write and take back one that was raised by
  // it, so nothing of ours or of the programs we start is changed.
  sigset_t pipe_set;
  sigset_t old_mask;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  bool blocked = pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask) == 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
  if (blocked) {
    if (!was_pending) {
      timespec none{0, 0};
      while (sigtimedwait(&pipe_set, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }
}

}  // namespace sorune::platform

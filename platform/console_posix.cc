#include <signal.h>

#include <cstdio>

#include "platform/console.h"

namespace sorune::platform {

// A POSIX terminal takes UTF-8 as it is.
void prepare_console_output() {}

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
    // Taken back only when this write raised it; sigwait returns at once
    // for a pending signal (and, unlike sigtimedwait, macOS has it).
    sigset_t now_pending;
    sigemptyset(&now_pending);
    if (!was_pending && sigpending(&now_pending) == 0 && sigismember(&now_pending, SIGPIPE) == 1) {
      int taken = 0;
      sigwait(&pipe_set, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }
}

}  // namespace sorune::platform

// Starting other programs on Linux and macOS: fork and exec, with our
// descriptors closed in the child so that nothing we hold (the watcher's
// guard socket, open files) outlives us in another program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/platform_posix.h"
#include "platform/processes.h"

namespace sorune::platform {

namespace {

constexpr std::size_t kMaxErrBytes = 64 * 1024;

void close_quietly(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads what is there without blocking; false once the pipe is at its end.
// A pipe whose ends are closed in programs we start (pipe2 with O_CLOEXEC
// is not on macOS).
bool cloexec_pipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
}

bool read_available(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      std::size_t room = kMaxErrBytes - std::min(kMaxErrBytes, into.size());
      into.append(buf, std::min(room, static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

void start_detached(const std::vector<std::string>& args) { posix::spawn_detached(args); }

RunResult run_and_wait(const std::vector<std::string>& args, std::optional<std::chrono::milliseconds> timeout,
                       bool keep_err) {
  RunResult result;
  if (args.empty()) return result;
  // Prepared before fork: the child makes only async-signal-safe calls.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  long max_fd = sysconf(_SC_OPEN_MAX);
  if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

  // The child reports a failed exec through this pipe, which a successful
  // exec closes (close-on-exec): so "could not start" is told apart from a
  // program that ran and failed.
  int exec_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (!cloexec_pipe(exec_pipe)) return result;
  if (keep_err && !cloexec_pipe(err_pipe)) {
    close_quietly(exec_pipe[0]);
    close_quietly(exec_pipe[1]);
    return result;
  }

  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      dup2(keep_err ? err_pipe[1] : null_fd, STDERR_FILENO);
    }
    for (long fd = 3; fd < max_fd; ++fd) {
      if (fd != exec_pipe[1]) close(static_cast<int>(fd));
    }
    execvp(argv[0], argv.data());
    int error = errno;
    ssize_t ignored = write(exec_pipe[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close_quietly(exec_pipe[1]);
  close_quietly(err_pipe[1]);
  if (pid < 0) {
    close_quietly(exec_pipe[0]);
    close_quietly(err_pipe[0]);
    return result;
  }

  int exec_error = 0;
  ssize_t got;
  do {
    got = read(exec_pipe[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close_quietly(exec_pipe[0]);
  int status = 0;
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    close_quietly(err_pipe[0]);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
  }
  result.started = true;

  int err_fd = err_pipe[0];
  if (err_fd >= 0) fcntl(err_fd, F_SETFL, fcntl(err_fd, F_GETFL) | O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
  // Polls both the program's end and its standard error: a program may leave
  // a helper of its own holding the pipe, so its end is not the pipe's end.
  // Without a deadline and a pipe to read, waiting for the end is enough.
  const bool block = !timeout && err_fd < 0;
  for (;;) {
    if (err_fd >= 0) {
      pollfd p{err_fd, POLLIN, 0};
      if (poll(&p, 1, timeout ? 50 : 500) > 0 && !read_available(err_fd, result.err)) close_quietly(err_fd);
    } else if (!block) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_t w = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (w == pid || (w < 0 && errno != EINTR)) break;
    if (timeout && std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.timed_out = true;
      close_quietly(err_fd);
      return result;
    }
  }
  if (err_fd >= 0) read_available(err_fd, result.err);
  close_quietly(err_fd);
  if (WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  }
  return result;
}

unsigned long current_process_id() { return static_cast<unsigned long>(getpid()); }

}  // namespace sorune::platform

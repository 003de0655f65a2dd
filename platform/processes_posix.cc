// Starting other programs on Linux and macOS: fork and exec, with our
// descriptors closed in the child so that nothing we hold (the watcher's
// guard socket, open files) outlives us in another program. Both ways of
// starting share one child set-up (exec_child).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/processes.h"

namespace sorune::platform {

namespace {

constexpr std::size_t kMaxErrBytes = 64 * 1024;

void close_quietly(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A pipe whose ends are closed in programs we start (pipe2 with O_CLOEXEC
// is not on macOS).
bool cloexec_pipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return true;
}

// Reads what is there without blocking; false once the pipe is at its end.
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

// What a started program gets, prepared before fork: after fork the child
// makes only async-signal-safe calls.
struct ChildPlan {
  explicit ChildPlan(const std::vector<std::string>& args) {
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    max_fd = sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536) max_fd = 65536;
  }

  std::vector<char*> argv;
  long max_fd = 0;
  int err_fd = -1;     // its standard error; -1: /dev/null
  int report_fd = -1;  // kept open to report a failed exec (its errno); -1: none
};

// The child's side of every start, after fork: standard input and output on
// /dev/null, standard error on /dev/null or plan.err_fd, none of our other
// descriptors (a socket or file of ours inherited by a browser would outlive
// us), then the program. Never returns.
[[noreturn]] void exec_child(const ChildPlan& plan) {
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(plan.err_fd >= 0 ? plan.err_fd : null_fd, STDERR_FILENO);
  }
  for (long fd = 3; fd < plan.max_fd; ++fd) {
    if (fd != plan.report_fd) close(static_cast<int>(fd));
  }
  execvp(plan.argv[0], plan.argv.data());
  if (plan.report_fd >= 0) {
    int error = errno;
    ssize_t ignored = write(plan.report_fd, &error, sizeof error);
    (void)ignored;
  }
  _exit(127);
}

}  // namespace

void start_detached(const std::vector<std::string>& args) {
  if (args.empty()) return;
  const ChildPlan plan(args);
  // The program runs in a grandchild in a session of its own, which init
  // adopts once the child has ended: no zombie is left behind however long
  // it lives, and it is not tied to our terminal.
  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) exec_child(plan);
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

RunResult run_and_wait(const std::vector<std::string>& args, std::optional<std::chrono::milliseconds> timeout,
                       bool keep_err) {
  RunResult result;
  if (args.empty()) return result;
  ChildPlan plan(args);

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
  plan.err_fd = keep_err ? err_pipe[1] : -1;
  plan.report_fd = exec_pipe[1];

  pid_t pid = fork();
  if (pid == 0) exec_child(plan);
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

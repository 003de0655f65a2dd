/*
 * Runs a built program as a child process inside a temporary home folder and reads back what it
 * leaves there: log, state file, pages, and the calls made to two shell scripts standing in for
 * xdg-open and gio. The constructor lays out the paths and scripts, start() builds the environment
 * and spawns, and the returned Proc holds the pid until the child is reaped. Programs that detach
 * from that child are found through /proc by their HOME entry, and the destructor ends them that
 * way. Results appear while the child runs, so tests poll for them with eventually().
 */
#include "tests/shell/e2e/scratch_home.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "tests/fixtures/scoped_env.h"

extern char** environ;

namespace sorune::e2e {

namespace fs = std::filesystem;

namespace {

// Detached programs (the watcher a first run starts, the stand-in browser)
// are re-parented to this process instead of to an init that may never reap
// them; each scratch home reaps what it leaves.
const bool kSubreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;

// A port on the loopback address that is free now.
int free_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back; if either call
  // fails, the result stays 0.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(s);
  return port;
}

// A file that cannot be opened reads as empty text, so the log and the list of opened pages are
// simply empty before their first write.
std::string read_text(const std::string& path) {
  std::ifstream in(files::to_path(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A closing newline adds no empty line: "a\nb\n" gives two lines. A last line still without its
// newline counts as a line too.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) lines.push_back(line);
  return lines;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// ---- Proc

Proc::~Proc() {
  // A child nobody waited for is killed and then reaped, so it neither outlives the test nor stays
  // a zombie.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
}

// Empty in two cases: the limit passed, or a signal ended the child; reaped_ tells them apart.
// Once reaped, further calls answer from the stored status.
std::optional<int> Proc::wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reaped_) {
    pid_t w = waitpid(pid_, &status_, WNOHANG);
    if (w == pid_) {
      reaped_ = true;
      break;
    }
    // Checked after waitpid, so a limit of 0ms still polls once; running() depends on that.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  if (!WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

bool Proc::running() {
  if (reaped_) return false;
  // wait() must come first, as it may set reaped_: a child ended by a signal also gives an empty
  // result, and only reaped_ then shows that it is gone.
  return !wait(0ms).has_value() && !reaped_;
}

void Proc::kill(int sig) {
  // After reaping, the pid may be reused by an unrelated process, so nothing is sent.
  if (!reaped_) ::kill(pid_, sig);
}

std::string Proc::out() const { return read_text(out_path_); }

// ---- ScratchHome

ScratchHome::ScratchHome(bool with_desktop) {
  (void)kSubreaper;
  home = dir_.sub("home");
  fs::create_directories(files::to_path(home));
  desktop = with_desktop ? files::join(home, "Desktop") : home;
  if (with_desktop) fs::create_directories(files::to_path(desktop));
  // These are paths only; no folder below the desktop is made here. A test can therefore see
  // whether the program made one.
  inbox = files::join(desktop, "sorune_取込");
  done = files::join(inbox, "済み");
  errors = files::join(inbox, "エラー");
  data = files::join(home, "sorune");
  log = files::join(data, "watch_log.txt");
  state = files::join(data, ".watch_state.json");
  autostart = files::join(home, ".config/autostart");

  bin_ = dir_.sub("bin");
  opened_path_ = dir_.sub("opened.txt");
  fs::create_directories(files::to_path(bin_));
  const std::string xdg_open = files::join(bin_, "xdg-open");
  // One short append per call, so calls never interleave within a line.
  files::write_all(xdg_open, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_path_ + "'\n");
  chmod(xdg_open.c_str(), 0755);
  // The stand-in gio records each call as one line of its arguments, so
  // that no test touches the real session's file metadata.
  gio_path_ = dir_.sub("gio.txt");
  const std::string gio = files::join(bin_, "gio");
  files::write_all(gio, "#!/bin/sh\necho \"$*\" >> '" + gio_path_ + "'\n");
  chmod(gio.c_str(), 0755);
  // Chosen once per home, so successive starts in the same home are given the same port.
  port_ = free_port();
  // Fast passes; each test may set its own. A settling delay of a second
  // keeps two processings at least a second apart, so that their time
  // stamps, and with them their pages' names, differ.
  env["SORUNE_TEST_POLL_MS"] = "200";
  env["SORUNE_TEST_SETTLE_MS"] = "1000";
}

ScratchHome::~ScratchHome() {
  for (pid_t pid : live_processes()) ::kill(pid, SIGKILL);
  // Reap what was re-parented to us (detached watchers, stand-in browsers).
  int status = 0;
  // waitpid(-1) takes any child of this process, so a Proc must be destroyed before its home, as
  // happens when it is declared after it. The rounds are bounded: with nothing to reap and a
  // process still alive, about two seconds.
  for (int i = 0; i < 100; ++i) {
    pid_t w = waitpid(-1, &status, WNOHANG);
    if (w <= 0) {
      if (live_processes().empty()) break;
      std::this_thread::sleep_for(20ms);
    }
  }
}

Proc ScratchHome::start(const std::vector<std::string>& args, const std::string& exe) {
  const std::string program = exe.empty() ? sorune_exe() : exe;
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv(*e);
    std::size_t eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string key = kv.substr(0, eq);
    // XDG_CONFIG_HOME would put the autostart entry into the real user's
    // configuration instead of the scratch home's.
    if (key == "DISPLAY" || key == "WAYLAND_DISPLAY" || key == "SORUNE_HOME" || key == "SORUNE_BUNDLE_DIR" ||
        key == "XDG_CONFIG_HOME" || starts_with(key, "SORUNE_TEST_")) {
      // Dropped from the inherited variables only; a test can set any of them again through env,
      // which is applied last.
      continue;
    }
    vars[key] = kv.substr(eq + 1);
  }
  vars["HOME"] = home;
  vars["PATH"] = bin_ + ":/usr/bin:/bin";
  vars["SORUNE_TEST_GUARD_PORT"] = std::to_string(port_);
  // Applied last, so a test's entries win over inherited ones and those set above; an entry
  // without a value removes the variable.
  for (const auto& [key, value] : env) {
    if (value) {
      vars[key] = *value;
    } else {
      vars.erase(key);
    }
  }
  std::vector<std::string> env_text;
  for (const auto& [key, value] : vars) env_text.push_back(key + "=" + value);
  // Pointers are taken only once env_text is complete: growing the vector could move the strings
  // and leave the pointers dangling. argv_text below follows the same order.
  std::vector<char*> envp;
  for (std::string& kv : env_text) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Numbered per start, so a restart in the same home does not truncate the output of an earlier
  // run.
  const std::string out_path = dir_.sub("out_" + std::to_string(++serial_) + ".txt");
  const std::string err_path = out_path + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The file-size limit and an ignored SIGXFSZ are inherited by the child;
  // both are this process's own again right after the start.
  rlimit old_limit{};
  struct sigaction old_xfsz {};
  if (file_size_limit) {
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be restored
    // without privileges.
    limit.rlim_cur = static_cast<rlim_t>(*file_size_limit);
    setrlimit(RLIMIT_FSIZE, &limit);
    struct sigaction ignore {};
    // With the signal ignored, a write beyond the limit fails with EFBIG instead of ending the
    // child. An ignored signal stays ignored across exec, unlike one with a handler.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old_xfsz);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Restored before the throw below, so a failed start does not leave the test process limited.
  if (file_size_limit) {
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &old_xfsz, nullptr);
  }
  // posix_spawn returns its error number directly and does not search PATH, so the program must be
  // given as a path.
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  return Proc(pid, out_path);
}

RunOutput ScratchHome::run(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                           const std::string& exe) {
  // If the limit passes, exit is empty and out holds what was written so far; p's destructor then
  // kills the child. Programs it detached live on until the home is destroyed.
  Proc p = start(args, exe);
  RunOutput r;
  r.exit = p.wait(limit);
  r.out = p.out();
  return r;
}

std::vector<std::string> ScratchHome::opened() const { return split_lines(read_text(opened_path_)); }

bool ScratchHome::wait_opened(std::size_t n, std::chrono::milliseconds limit) const {
  // n counts from the creation of the home, not from the previous wait: after two pages, the next
  // one is awaited with 3.
  return eventually([&] { return opened().size() >= n; }, limit);
}

std::vector<std::string> ScratchHome::gio_calls() const { return split_lines(read_text(gio_path_)); }

std::vector<std::string> ScratchHome::log_lines() const { return split_lines(read_text(log)); }

std::vector<std::string> ScratchHome::names(const std::string& folder) { return test_util::names_in(folder); }

std::vector<std::string> ScratchHome::pages(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& name : names(data)) {
    // The size check keeps size() - 5 from wrapping around on short names.
    if (starts_with(name, prefix) && name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
      out.push_back(files::join(data, name));
    }
  }
  return out;
}

// A process may end during the scan; its files then read as empty and one of the checks below
// skips it.
std::vector<pid_t> ScratchHome::live_processes() const {
  std::vector<pid_t> out;
  const std::string mark = "HOME=" + home;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == getpid()) continue;
    std::string stat = read_text("/proc/" + name + "/stat");
    // The program name in parentheses may itself hold spaces or ')', so the last ')' is sought. In
    // "12 (sorune) S 1" the state letter stands two characters after it. Zombies (Z) are skipped:
    // they have ended and only await reaping.
    std::size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos || close_paren + 2 >= stat.size() || stat[close_paren + 2] == 'Z') continue;
    // Only sorune itself: the stand-in browser runs briefly with our home too.
    std::string cmdline = read_text("/proc/" + name + "/cmdline");
    std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (files::file_name(argv0) != "sorune") continue;
    std::string environ_text = read_text("/proc/" + name + "/environ");
    std::size_t at = 0;
    bool ours = false;
    while (at < environ_text.size()) {
      std::size_t end_at = environ_text.find('\0', at);
      if (end_at == std::string::npos) end_at = environ_text.size();
      // Whole entries are compared, so a home whose path merely begins with ours does not match.
      if (environ_text.compare(at, end_at - at, mark) == 0) ours = true;
      at = end_at + 1;
    }
    if (ours) out.push_back(pid);
  }
  return out;
}

void ScratchHome::settle_todays_reminder() const {
  fs::create_directories(files::to_path(data));
  // Replaces the whole state file, so call it before the watcher starts. The day comes from this
  // process's clock; a test under faketime writes its own set day instead.
  files::write_all(state, "{\"remind_" + today_iso() + "\": true}");
}

std::string ScratchHome::put(const std::string& from, const std::string& folder, const std::string& name) {
  const std::string to = files::join(folder, name);
  fs::create_directories(files::to_path(folder));
  fs::copy_file(files::to_path(from), files::to_path(to), fs::copy_options::overwrite_existing);
  return to;
}

std::string today_iso() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// The condition is tested before the deadline, so it runs at least once and once more after the
// last sleep.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// Counts lines, not occurrences: a line holding the text twice counts once.
std::size_t count_containing(const std::vector<std::string>& lines, const std::string& needle) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}

std::string sorune_exe() { return SORUNE_EXE; }

// Decided by the library's presence at one of these paths, not by the command's; the empty result
// is what tests take as the sign to skip.
std::string fake_clock_exe() {
  for (const char* lib : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"}) {
    if (files::exists(lib)) return SORUNE_FAKE_CLOCK;
  }
  return "";
}

std::string source_file(const std::string& rel) { return std::string(SORUNE_SOURCE_DIR) + "/" + rel; }

}  // namespace sorune::e2e

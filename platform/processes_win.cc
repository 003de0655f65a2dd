// Starting other programs on Windows: CreateProcessW with a quoted command
// line, no console window, and only the standard handles we hand over.
#include "platform/windows_api.h"

#include <string>
#include <vector>

#include "platform/processes.h"
#include "platform/wide_text.h"

namespace sorune::platform {

namespace {

// CREATE_NO_WINDOW | DETACHED_PROCESS: no console, not tied to us.
constexpr DWORD kDetachedFlags = 0x08000008;

}  // namespace

void start_detached(const std::vector<std::string>& args) {
  if (args.empty()) return;
  std::wstring line = to_wide(windows_command_line(args));
  std::wstring program = to_wide(args[0]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, kDetachedFlags, nullptr, nullptr,
                     &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

RunResult run_and_wait(const std::vector<std::string>& args, std::optional<std::chrono::milliseconds> timeout,
                       bool /*keep_err*/) {
  RunResult result;
  if (args.empty()) return result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                               0, nullptr);
  HANDLE null_out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = null_in;
  si.hStdOutput = null_out;
  si.hStdError = null_out;
  PROCESS_INFORMATION pi{};
  // The program is looked up on PATH through the command line (no
  // application name), as "powershell" and other system commands need.
  std::wstring line = to_wide(windows_command_line(args));
  BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                           &pi);
  if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
  if (null_out != INVALID_HANDLE_VALUE) CloseHandle(null_out);
  if (!ok) return result;
  result.started = true;
  DWORD wait = WaitForSingleObject(pi.hProcess, timeout ? static_cast<DWORD>(timeout->count()) : INFINITE);
  if (wait == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) {
      result.exited = true;
      result.status = static_cast<int>(code);
    }
  } else {
    TerminateProcess(pi.hProcess, 1);
    result.timed_out = wait == WAIT_TIMEOUT;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

unsigned long current_process_id() { return GetCurrentProcessId(); }

}  // namespace sorune::platform

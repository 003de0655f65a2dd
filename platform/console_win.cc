// The console on Windows: text for a console goes out as UTF-16 through
// WriteConsoleW, which shows it whatever the console's code page; UTF-8
// bytes written to it would be read in that code page (932 on a Japanese
// Windows) and come out garbled. Changing the console's code page instead
// would change it for the cmd window that started us as well.
#include "platform/windows_api.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/console.h"
#include "platform/utf16_streambuf.h"
#include "platform/wide_text.h"

namespace sorune::platform {

namespace {

// The console behind a standard handle; nullptr when the handle is a file,
// a pipe or missing (a GUI program started without a console).
HANDLE console_of(DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return nullptr;
  return h;
}

bool write_units(HANDLE console, std::u16string_view units) {
  // WriteConsoleW takes a limited amount per call (a shared 64 KB buffer in
  // older Windows): pieces of at most 8,192 units, never splitting a
  // surrogate pair.
  constexpr std::size_t kPiece = 8192;
  while (!units.empty()) {
    std::size_t n = std::min(units.size(), kPiece);
    if (n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!WriteConsoleW(console, units.data(), static_cast<DWORD>(n), &written, nullptr) || written == 0) return false;
    units.remove_prefix(written);
  }
  return true;
}

void route_to_console(std::ostream& stream, DWORD which) {
  HANDLE console = console_of(which);
  if (console == nullptr) return;
  // Never freed: the streams are flushed at the very end of the process,
  // after every other object of ours is gone.
  auto* buf = new Utf16StreamBuf([console](std::u16string_view units) { return write_units(console, units); });
  stream.flush();
  stream.rdbuf(buf);
}

}  // namespace

void prepare_console_output() {
  route_to_console(std::cout, STD_OUTPUT_HANDLE);
  route_to_console(std::cerr, STD_ERROR_HANDLE);
}

void write_console(std::string_view text) {
  if (HANDLE console = console_of(STD_OUTPUT_HANDLE)) {
    write_units(console, utf16_from_utf8(text));
    return;
  }
  // A program without a console has no standard output: the write fails
  // and is ignored.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
}

}  // namespace sorune::platform

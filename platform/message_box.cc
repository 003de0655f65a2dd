#include "platform/message_box.h"

namespace sorune::platform {

std::vector<std::string> zenity_command(const std::string& text, const std::string& title, bool error) {
  return {"zenity", error ? "--error" : "--info", "--title=" + title, "--text=" + text, "--no-markup"};
}

bool has_display(const char* display, const char* wayland_display) {
  auto set = [](const char* v) { return v != nullptr && v[0] != '\0'; };
  return set(display) || set(wayland_display);
}

bool zenity_not_shown(const RunResult& run) {
  if (!run.started || !run.exited) return true;
  if (run.status == 0) return false;
  // GTK ends with status 1 when it cannot open the display, the same status
  // as a box closed by its window button: only its message tells them apart.
  if (run.status == 1) return run.err.find("cannot open display") != std::string::npos;
  return true;
}

std::vector<std::string> osascript_command(const std::string& text, const std::string& title, bool error) {
  // "activate" brings the box above the other applications' windows.
  std::string show = std::string("display dialog (item 1 of argv) with title (item 2 of argv) buttons {\"OK\"} ") +
                     "default button \"OK\" with icon " + (error ? "stop" : "note");
  return {"osascript", "-e", "on run argv", "-e", "activate", "-e", show, "-e", "end run", text, title};
}

}  // namespace sorune::platform

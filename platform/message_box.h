// The system's one message box: modal, above every other window, a title,
// the text and a single OK button, of information or error kind. One
// implementation per platform (message_box_win.cc: MessageBoxW;
// message_box_mac.cc: osascript; message_box_generic.cc: zenity); the command
// lines are built by the portable functions below, so they are tested
// everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"

namespace sorune::platform {

// Shows the box and returns once the user has closed it: true. False when it
// could not be shown (no display, no dialog program, the windowing layer
// failing); the caller then writes the text elsewhere. Never throws.
bool show_message_box(const std::string& text, const std::string& title, bool error);

// Linux and other desktops: the zenity command that shows the box. The text
// is shown as it is (no markup, so "<", "&" in paths and traces stay text).
std::vector<std::string> zenity_command(const std::string& text, const std::string& title, bool error);

// Whether a display is there to show a box on: DISPLAY or WAYLAND_DISPLAY
// set and not empty.
bool has_display(const char* display, const char* wayland_display);

// Whether zenity's end says the box was never shown: it could not start, it
// was killed, it ended with an unexpected status, or it gave up on the
// display. Status 1 alone is a box closed without OK, which was shown.
bool zenity_not_shown(const RunResult& run);

// macOS: the osascript command that shows the box. The text and the title
// travel as arguments of the script, never inside its source, so no quoting
// of theirs can break it.
std::vector<std::string> osascript_command(const std::string& text, const std::string& title, bool error);

}  // namespace sorune::platform

// The message box on Linux and other desktops: a zenity dialog when there is
// a display to show it on.
#include <cstdlib>

#include "platform/message_box.h"

namespace sorune::platform {

bool show_message_box(const std::string& text, const std::string& title, bool error) {
  if (!has_display(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) return false;
  // No time limit: the box stays until the user closes it.
  return !zenity_not_shown(run_and_wait(zenity_command(text, title, error), std::nullopt, true));
}

}  // namespace sorune::platform

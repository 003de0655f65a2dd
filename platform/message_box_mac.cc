// The message box on macOS: AppleScript's "display dialog" through osascript.
#include "platform/message_box.h"

namespace sorune::platform {

bool show_message_box(const std::string& text, const std::string& title, bool error) {
  RunResult run = run_and_wait(osascript_command(text, title, error), std::nullopt);
  // With its only button the dialog ends with status 0; anything else means
  // it was never shown (no window server, scripting refused).
  return run.started && run.exited && run.status == 0;
}

}  // namespace sorune::platform

#include "shell/say.h"

#include "platform/console.h"
#include "platform/message_box.h"

namespace sorune {

void say(std::string_view msg, std::string_view title, NoticeKind kind) {
  const std::string text(msg);
  bool shown = false;
  try {
    shown = platform::show_message_box(text, std::string(title), kind == NoticeKind::error);
  } catch (...) {
    // A notice must never end the program; the fallback below still tells it.
  }
  if (shown) return;
  platform::write_console(text + "\n");
}

}  // namespace sorune

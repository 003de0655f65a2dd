#include "settings/severity.h"

#include <ostream>

namespace sorune {

Severity Severity::error() { return {Kind::kError, "エラー"}; }
Severity Severity::warning() { return {Kind::kWarning, "警告"}; }
Severity Severity::note() { return {Kind::kNote, "注意"}; }

Severity Severity::from_text(std::string_view text) {
  for (const Severity& level : {error(), warning(), note()}) {
    if (text == level.text()) return level;
  }
  return {Kind::kCustom, std::string(text)};
}

int level_rank(const Severity& level) {
  switch (level.kind()) {
    case Severity::Kind::kError: return 0;
    case Severity::Kind::kWarning: return 1;
    case Severity::Kind::kNote: return 2;
    case Severity::Kind::kCustom: break;
  }
  return 3;
}

std::ostream& operator<<(std::ostream& os, const Severity& level) { return os << level.text(); }

}  // namespace sorune

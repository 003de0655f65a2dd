#include "watcher/remind.h"

namespace sorune {

// The morning reminder plugs in here; until it does, the pass just ends.
void maybe_remind(Json& /*state*/) {}

}  // namespace sorune

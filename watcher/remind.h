// The morning check reminder, asked by the watch loop at the end of every
// pass whether today's reminder page is due.
#pragma once

#include "common/json.h"

namespace sorune {

// Takes the watcher's in-memory state; may change it and save it, and lets
// its failures rise into the pass. Not built yet: nothing is ever due.
void maybe_remind(Json& state);

}  // namespace sorune

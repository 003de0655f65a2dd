// The optional direct-reading component, which would read appointments
// straight from the Vantoza appointment system so that nobody has to export
// a list. It is not shipped: the reminder only asks whether it is ready, and
// without one installed the answer is no.
#pragma once

#include <functional>

namespace sorune {

// The component's question "are you ready?"; it may throw.
using DirectReaderCheck = std::function<bool()>;

// Whether the direct-reading component is ready: false when none is
// installed, when it answers false, or when asking it fails. Never throws.
bool direct_reader_ready();

// Installs `check` as the component (empty: none, as in the shipped program)
// and returns the one installed before, so a caller can put it back.
DirectReaderCheck set_direct_reader(DirectReaderCheck check);

}  // namespace sorune

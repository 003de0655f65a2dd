#include "watcher/direct_reader.h"

#include <utility>

namespace sorune {

namespace {

DirectReaderCheck& installed() {
  static DirectReaderCheck check;
  return check;
}

}  // namespace

bool direct_reader_ready() {
  const DirectReaderCheck& check = installed();
  if (!check) return false;
  try {
    return check();
  } catch (...) {
    // A component that cannot answer is as good as none: the page shows
    // the export steps instead.
    return false;
  }
}

DirectReaderCheck set_direct_reader(DirectReaderCheck check) { return std::exchange(installed(), std::move(check)); }

}  // namespace sorune

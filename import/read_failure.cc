/*
 * Turns a failure into a value, either from a cause a reader names or from the exception in
 * flight; both ways take the trace from FailureParts, and add_context then wraps it from the
 * inside out.
 */
#include "import/read_failure.h"

#include <utility>

#include "common/safe_text.h"

namespace sorune {

void ReadFailure::add_context(const std::string& line) {
  // The context lines stand under the heading, outermost first.
  const std::string heading = std::string(FAILURE_TRACE_HEADING) + "\n";
  // Searching back from position 0 matches only at the very start; each later call therefore lands
  // above the earlier lines, or at the front when there is no heading.
  const std::size_t at = trace.rfind(heading, 0) == 0 ? heading.size() : 0;
  trace.insert(at, "  " + safe_text::quote(line, safe_text::MESSAGE_LIMIT) + "\n");
}

std::string failure_message(const ReadFailure& failure) {
  std::string out = failure.cause;
  if (failure.kind == ReadFailure::Kind::no_fitting_config) {
    for (const ConfigFit& fit : failure.fits) out += "\n・" + fit_text(fit);
  }
  return out;
}

ReadFailure read_failure(ReadFailure::Kind kind, const std::string& cause, std::vector<ConfigFit> fits) {
  ReadFailure failure;
  failure.kind = kind;
  failure.cause = cause;
  failure.fits = std::move(fits);
  // Made safe and cut as the message of a thrown ReadError.
  FailureParts parts;
  const ReadError as_thrown(failure_message(failure));
  parts.last = std::string(as_thrown.kind()) + ": " + as_thrown.what();
  failure.trace = parts.trace();
  return failure;
}

ReadFailure read_failure_current() {
  const FailureParts parts = failure_parts_current();
  ReadFailure failure;
  failure.cause = parts.message;
  // An empty message is what marks a failure as foreign, so cause is "" exactly when kind is
  // other.
  failure.kind = failure.cause.empty() ? ReadFailure::Kind::other : ReadFailure::Kind::read_error;
  failure.trace = parts.trace();
  return failure;
}

}  // namespace sorune

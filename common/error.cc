#include "common/error.h"

#include <new>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "common/safe_text.h"

namespace sorune {

namespace {

// Context lines travel as nested exceptions: each wrapper holds one line and
// the original failure sits innermost.
class ContextError : public std::runtime_error, public std::nested_exception {
 public:
  explicit ContextError(const std::string& context)
      : std::runtime_error(safe_text::quote(context, safe_text::MESSAGE_LIMIT)) {}
};

std::string type_name(const std::exception& e) {
  const char* raw = typeid(e).name();
#if defined(__GNUG__)
  int status = 0;
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  if (status == 0 && demangled) {
    std::string out(demangled);
    std::free(demangled);
    return out;
  }
#endif
  return raw;
}

std::string last_line(const std::exception& e) {
  if (auto* own = dynamic_cast<const Error*>(&e)) return std::string(own->kind()) + ": " + own->what();
  // A library's words for running out of memory tell a clinic nothing: say
  // what happened and what to do, and keep its name for whoever reads on.
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    return "MemoryError: " + std::string(OUT_OF_MEMORY_MESSAGE) + "（" + type_name(e) + "）";
  }
  return type_name(e) + ": " + safe_text::clean(e.what(), safe_text::MESSAGE_LIMIT);
}

constexpr const char* kUnknown = "UnknownError: 不明な失敗";

// Walks the chain from the outermost context to the innermost failure.
void collect(const std::exception& e, std::vector<std::string>& context, std::string& last) {
  if (auto* c = dynamic_cast<const ContextError*>(&e)) {
    context.push_back(c->what());
    try {
      c->rethrow_nested();
    } catch (const std::exception& inner) {
      collect(inner, context, last);
      return;
    } catch (...) {
      last = kUnknown;
      return;
    }
    last = "Error: 不明な失敗";
    return;
  }
  last = last_line(e);
}

// The exception in flight taken apart: its context lines and its last line.
void collect_current(std::vector<std::string>& context, std::string& last) {
  try {
    throw;
  } catch (const std::exception& e) {
    collect(e, context, last);
  } catch (...) {
    last = kUnknown;
  }
}

std::string trace_of(const std::vector<std::string>& context, const std::string& last) {
  std::string out = std::string(FAILURE_TRACE_HEADING) + "\n";
  for (const auto& c : context) out += "  " + c + "\n";
  out += last + "\n";
  return out;
}

}  // namespace

Error::Error(const std::string& message)
    : std::runtime_error(safe_text::clean(message, safe_text::MESSAGE_LIMIT)) {}

void rethrow_with_context(const std::string& context) { std::throw_with_nested(ContextError(context)); }

std::string failure_trace(const std::exception& e) {
  std::vector<std::string> context;
  std::string last;
  collect(e, context, last);
  return trace_of(context, last);
}

std::string failure_trace_current() {
  std::vector<std::string> context;
  std::string last;
  collect_current(context, last);
  return trace_of(context, last);
}

std::string failure_line_current() {
  std::vector<std::string> context;
  std::string last;
  collect_current(context, last);
  context.push_back(last);
  // A message may hold line breaks of its own; every line becomes a piece.
  std::string out, piece;
  auto flush = [&] {
    if (piece.find_first_not_of(" \t") != std::string::npos) out += (out.empty() ? "" : " / ") + piece;
    piece.clear();
  };
  for (const std::string& line : context) {
    for (char c : line) {
      if (c == '\n' || c == '\r') {
        flush();
      } else {
        piece += c;
      }
    }
    flush();
  }
  return out;
}

}  // namespace sorune

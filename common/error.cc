#include "common/error.h"

#include <typeinfo>
#include <vector>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#endif

namespace sorune {

namespace {

// Context lines travel as nested exceptions: each wrapper holds one line and
// the original failure sits innermost.
class ContextError : public std::runtime_error, public std::nested_exception {
 public:
  explicit ContextError(const std::string& context) : std::runtime_error(context) {}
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
  return type_name(e) + ": " + e.what();
}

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
      last = "UnknownError: 不明な失敗";
      return;
    }
    last = "Error: 不明な失敗";
    return;
  }
  last = last_line(e);
}

}  // namespace

void rethrow_with_context(const std::string& context) { std::throw_with_nested(ContextError(context)); }

std::string failure_trace(const std::exception& e) {
  std::vector<std::string> context;
  std::string last;
  collect(e, context, last);
  std::string out = "Failure trace (outermost first):\n";
  for (const auto& c : context) out += "  " + c + "\n";
  out += last + "\n";
  return out;
}

std::string failure_trace_current() {
  try {
    throw;
  } catch (const std::exception& e) {
    return failure_trace(e);
  } catch (...) {
    return "Failure trace (outermost first):\nUnknownError: 不明な失敗\n";
  }
}

}  // namespace sorune

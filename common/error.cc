#include "common/error.h"

#include <new>
#include <stdexcept>
#include <typeinfo>
#include <utility>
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

// The last line of the innermost failure, and what the staff may read of it.
void last_line(const std::exception& e, FailureParts& parts) {
  if (auto* own = dynamic_cast<const Error*>(&e)) {
    parts.message = own->what();
    parts.last = std::string(own->kind()) + ": " + own->what() + own->library_words();
    return;
  }
  // A library's words for running out of memory tell a clinic nothing: say
  // what happened and what to do, and keep its name for whoever reads on.
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    parts.message = std::string(OUT_OF_MEMORY_MESSAGE);
    parts.last = "MemoryError: " + parts.message + "（" + type_name(e) + "）";
    return;
  }
  parts.last = type_name(e) + ": " + safe_text::clean(e.what(), safe_text::MESSAGE_LIMIT);
}

constexpr const char* kUnknown = "UnknownError: 不明な失敗";

// Walks the chain from the outermost context to the innermost failure.
void collect(const std::exception& e, FailureParts& parts) {
  if (auto* c = dynamic_cast<const ContextError*>(&e)) {
    parts.context.push_back(c->what());
    try {
      c->rethrow_nested();
    } catch (const std::exception& inner) {
      collect(inner, parts);
      return;
    } catch (...) {
      parts.last = kUnknown;
      return;
    }
    parts.last = "Error: 不明な失敗";
    return;
  }
  last_line(e, parts);
}

}  // namespace

Error::Error(const std::string& message, const std::string& library_words)
    : std::runtime_error(safe_text::clean(message, safe_text::MESSAGE_LIMIT)),
      library_words_(safe_text::clean(library_words, safe_text::MESSAGE_LIMIT)) {}

FileError::FileError(const std::string& message, FileFault fault) : Error(message), fault_(std::move(fault)) {}

namespace {

std::optional<FileFault> fault_of(const std::exception& e) {
  if (auto* c = dynamic_cast<const ContextError*>(&e)) {
    try {
      c->rethrow_nested();
    } catch (const std::exception& inner) {
      return fault_of(inner);
    } catch (...) {
    }
    return std::nullopt;
  }
  if (auto* file = dynamic_cast<const FileError*>(&e)) return file->fault();
  return std::nullopt;
}

}  // namespace

std::optional<FileFault> file_fault_current() {
  try {
    throw;
  } catch (const std::exception& e) {
    return fault_of(e);
  } catch (...) {
  }
  return std::nullopt;
}

std::string no_room_message(std::string_view path) {
  return "ディスクの空きが足りません。次のファイルを書き込めません: " + safe_text::quote(path, 0);
}

void rethrow_with_context(const std::string& context) { std::throw_with_nested(ContextError(context)); }

std::string FailureParts::trace() const {
  std::string out = std::string(FAILURE_TRACE_HEADING) + "\n";
  for (const auto& c : context) out += "  " + c + "\n";
  out += last + "\n";
  return out;
}

FailureParts failure_parts_current() {
  FailureParts parts;
  try {
    throw;
  } catch (const std::exception& e) {
    collect(e, parts);
  } catch (...) {
    parts.last = kUnknown;
  }
  return parts;
}

std::string failure_trace(const std::exception& e) {
  FailureParts parts;
  collect(e, parts);
  return parts.trace();
}

std::string failure_trace_current() { return failure_parts_current().trace(); }

std::string failure_line_current() {
  const FailureParts parts = failure_parts_current();
  std::vector<std::string> context = parts.context;
  const std::string& last = parts.last;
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

// The failures of sorune: one exception family whose kind and message end
// every failure trace, so the log and the error page say what went wrong.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_move.h"

namespace sorune {

// Base of every failure the program raises itself. `kind()` names the family
// member on the last line of the failure trace. The message is made safe for
// people on the way in (safe_text::clean, cut at MESSAGE_LIMIT code points):
// a file name or a library's words pieced into it can never make it invalid
// UTF-8, break the log's lines or run on for pages.
//
// `library_words` is an outside library's own description of the failure
// (its English words, in the brackets it is shown in): it ends the trace's
// last line, for whoever looks into the file, but is not part of `what()`,
// which is what the staff read.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, const std::string& library_words = "");
  virtual const char* kind() const noexcept { return "Error"; }
  const std::string& library_words() const noexcept { return library_words_; }

 private:
  std::string library_words_;
};

// A value of the wrong form: a clock time that is not one, a setting of the
// wrong type, a number that does not read as one.
class ValueError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "ValueError"; }
};

// An input file that cannot be read as what it should be (damaged PDF,
// broken workbook, unreadable CSV, no records).
class ReadError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "ReadError"; }
};

// What a file operation that failed met, as a value decided where it
// failed: a caller tells a full disk from a file it may blame without
// reading the message.
struct FileFault {
  platform::FileTrouble trouble = platform::FileTrouble::other;
  std::string path;         // the file the operation was about
  std::uintmax_t bytes = 0;  // a write: how many bytes it was to write
};

// A file-system operation that failed (open, write, move).
class FileError : public Error {
 public:
  using Error::Error;
  FileError(const std::string& message, FileFault fault);
  const char* kind() const noexcept override { return "FileError"; }
  // The fault; trouble `other` and no path where the thrower gave none.
  const FileFault& fault() const noexcept { return fault_; }

 private:
  FileFault fault_;
};

// The fault of the innermost failure in flight, the context lines around it
// looked through, when that failure is a FileError; absent otherwise. Call
// inside a catch block.
std::optional<FileFault> file_fault_current();

// The message of a FileError for a disk without room for `path`.
std::string no_room_message(std::string_view path);

// Rethrows the exception in flight wrapped with a line of context ("while
// reading X"), so the trace says where the failure arose. Use inside catch.
// The line is made safe like a message and kept to one line.
[[noreturn]] void rethrow_with_context(const std::string& context);

// The last line of a trace for memory running out (std::bad_alloc, or a
// container asked to grow past its largest size), after "MemoryError: ".
// The library's own name follows it in parentheses.
inline constexpr std::string_view OUT_OF_MEMORY_MESSAGE =
    "メモリが足りなくなったため、このファイルをチェックできませんでした。ファイルが大きすぎる可能性があります。"
    "期間を短くして（たとえば1か月ずつ）書き出すか、ほかのアプリを閉じてから、もう一度入れ直してください。";

// The first line of every failure trace.
inline constexpr std::string_view FAILURE_TRACE_HEADING = "エラーの詳細（外側の処理から順に）:";

// A failure trace taken apart, for a failure that travels on as a value.
struct FailureParts {
  // The context lines gathered on the way up, outermost first.
  std::vector<std::string> context;
  // "{kind}: {message}", the library's words of an own failure included.
  std::string last;
  // What the staff may read of it: the message of one of sorune's own
  // failures (without library words), OUT_OF_MEMORY_MESSAGE for memory
  // running out; "" for a failure from outside, whose words are a library's.
  std::string message;

  // The trace text, as failure_trace gives it.
  std::string trace() const;
};

// The exception in flight taken apart (call inside a catch block).
FailureParts failure_parts_current();

// The failure trace of an exception: a heading line, the context lines
// gathered on its way up (outermost first, indented), then
// "{kind}: {message}" and a line end; memory running out reads
// "MemoryError: " OUT_OF_MEMORY_MESSAGE "（std::bad_alloc）". Always valid UTF-8: the message of an
// exception from outside the Error family is made safe here.
std::string failure_trace(const std::exception& e);

// The same for the exception in flight (call inside a catch block); handles
// exceptions that are not std::exception too.
std::string failure_trace_current();

// The failure trace of the exception in flight on one line, for a command's
// standard error: the context lines and "{kind}: {message}" joined by " / ",
// without heading and without line end.
std::string failure_line_current();

}  // namespace sorune

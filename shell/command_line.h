// What the single-file commands (miora, parse_vantoza, parse_shift,
// sorune_import, report_html) share, so that they behave alike: "--help",
// the usage on a command line they cannot run, naming the input that failed,
// never writing over an input, and one line on standard error for a failure.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/error.h"

namespace sorune {

// Exit statuses of the single-file commands.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // reading, checking or writing failed
constexpr int kExitUsage = 2;    // the command line cannot be run as given

// A command line that cannot be run as given: a wrong number of arguments,
// or an output that would replace another file. The message, in Japanese,
// says why; it may be empty when the usage says enough.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One single-file command.
struct Command {
  std::string name;   // as typed: "parse_vantoza"
  std::string usage;  // "使い方: ..." and a line on what it does, each line ending in "\n"
  std::size_t min_args = 1;
  std::size_t max_args = std::numeric_limits<std::size_t>::max();  // the maximum: further arguments are ignored
  std::vector<std::string> options = {};  // the options it takes besides "--help" and "-h": {"--error"}
};

// Runs a command's body with its arguments (argv[1] on; argv as the entry
// point hands it over, UTF-8) and returns the exit status:
// - "--help" or "-h" among the arguments: the usage on standard output,
//   kExitOk;
// - an argument beginning with "-" (other than "-" alone) that is none of
//   the command's options: "{name}: 「{arg}」というオプションはありません。"
//   and the usage on standard error, kExitUsage;
// - fewer than min_args or more than max_args arguments, or a UsageError
//   from the body: "{name}: {why}" and the usage on standard error,
//   kExitUsage;
// - any other failure: "{name}: " and the failure trace folded onto one line
//   on standard error, kExitFailure;
// - otherwise what the body returns.
int run_command(const Command& command, const std::vector<std::string>& argv,
                const std::function<int(const std::vector<std::string>&)>& body);

// An input file of a command, with what it is to the user ("予約一覧",
// "シフト表"), so that a failure names the input it comes from.
struct CommandInput {
  std::string label;
  std::string path;
};

// Calls read(input.path); a failure passes on with the context line
// "{label}の読み込み: {path}" in its trace.
template <typename Read>
auto read_input(const CommandInput& input, Read&& read) -> decltype(read(input.path)) {
  try {
    return read(input.path);
  } catch (...) {
    rethrow_with_context(input.label + "の読み込み: " + input.path);
  }
}

// What a command writes: its name for the user ("HTML") and the file name
// endings of that kind (".html", ".htm").
struct OutputKind {
  std::string name;
  std::vector<std::string> extensions;
};

// Throws UsageError, before anything is read or written, when `output` is
// one of the inputs (the same file by whatever path), or when a file or
// folder is already there whose name does not end in one of the kind's
// extensions (an input named last because the output was forgotten). A new
// file, or an existing file of the kind, may be written.
void check_output(const std::string& output, const OutputKind& kind, const std::vector<CommandInput>& inputs);

}  // namespace sorune

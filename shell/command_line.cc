/*
 * Runs a command's body behind shared argument checks and turns the outcome into an exit status.
 * run_command() answers help first, then rejects unknown options and wrong counts, and only then
 * calls the body. check_output() refuses an output by throwing UsageError, which run_command()
 * reports with the usage when the body lets it out.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "common/files.h"
#include "common/safe_text.h"

namespace sorune {

namespace {

int usage_failure(const Command& command, const std::string& why) {
  if (!why.empty()) std::cerr << command.name << ": " << why << "\n";
  std::cerr << command.usage;
  return kExitUsage;
}

// Whether two paths name one file: for files that exist, by the file system
// (links and other spellings of a path included); otherwise by their
// absolute forms with "." and ".." resolved.
bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  const fs::path pa = files::to_path(a), pb = files::to_path(b);
  std::error_code ec;
  if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
    const bool same = fs::equivalent(pa, pb, ec);
    // On an error the comparison goes on with the canonical forms, and failing those with the
    // plain texts.
    if (!ec) return same;
  }
  const fs::path ca = fs::weakly_canonical(pa, ec);
  if (ec) return a == b;
  const fs::path cb = fs::weakly_canonical(pb, ec);
  if (ec) return a == b;
  return ca == cb;
}

}  // namespace

int run_command(const Command& command, const std::vector<std::string>& argv,
                const std::function<int(const std::vector<std::string>&)>& body) {
  // Skips the program name; an empty argv has none, and stepping past its end would be undefined.
  const std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  // Help gets its own pass over the arguments, so it wins even when an unknown option stands
  // before it.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::cout << command.usage;
      return kExitOk;
    }
  }
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg[0] != '-') continue;
    if (std::find(command.options.begin(), command.options.end(), arg) != command.options.end()) continue;
    return usage_failure(command, "「" + safe_text::quote(arg, safe_text::MESSAGE_LIMIT) + "」というオプションはありません。");
  }
  // Accepted options are still in args, so they count toward both limits.
  if (args.size() < command.min_args) return usage_failure(command, "引数が足りません。");
  if (args.size() > command.max_args) return usage_failure(command, "引数が多すぎます。");
  try {
    return body(args);
  } catch (const UsageError& e) {
    return usage_failure(command, safe_text::quote(e.what(), safe_text::MESSAGE_LIMIT));
  } catch (...) {
    std::cerr << command.name << ": " << failure_line_current() << "\n";
    return kExitFailure;
  }
}

void check_output(const std::string& output, const OutputKind& kind, const std::vector<CommandInput>& inputs) {
  // Inputs are compared before the extension test, because an input may itself have an allowed
  // ending.
  for (const CommandInput& input : inputs) {
    if (same_file(output, input.path)) {
      throw UsageError("出力先「" + output + "」は入力の" + input.label + "と同じファイルです。" + input.label +
                       "を消さないよう、何も書かずに終わりました。");
    }
  }
  if (!files::exists(output)) return;
  const std::string ext = files::extension_lower(output);
  if (std::find(kind.extensions.begin(), kind.extensions.end(), ext) != kind.extensions.end()) return;
  // front() needs a kind with at least one extension.
  throw UsageError("出力先「" + output + "」には" + kind.name + "ではないファイルがすでにあります。" +
                   "消さないよう、何も書かずに終わりました。出力先には名前が「" + kind.extensions.front() +
                   "」で終わるファイルを指定してください。");
}

}  // namespace sorune

/*
 * Turns the command line into one run of the program: sorune_main has choose_mode pick a mode and
 * run_mode carry it out, and whatever is thrown on the way ends as an error notice and status 1.
 * Manual checks, of named files or of the newest one in the drop folder, drive a Watcher built
 * with the same hooks as the watcher mode. The wording of notices is put together by functions
 * that only return text, and the callers hand that text to say.
 */
#include "shell/run_modes.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "import/file_kind.h"
#include "platform/platform.h"
#include "platform/sorune_paths.h"
#include "shell/say.h"
#include "watcher/filing.h"
#include "watcher/process.h"
#include "watcher/retention.h"
#include "watcher/watch_log.h"

namespace sorune {

namespace {

// Works on bytes: those of a multi-byte UTF-8 character are 0x80 or above, so Japanese text passes
// through unchanged, and the locale plays no part.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A positive whole number from a test variable; absent when unset or not one.
std::optional<long> positive_env(const char* name) {
  std::optional<std::string> text = platform::env(name);
  if (!text) return std::nullopt;
  long value = 0;
  // The whole text has to be the number: for "50ms" parsing stops at the "m", short of the end,
  // and the value is refused. Empty text and a number too large for long come back as an error in
  // `ec`.
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size() || value <= 0) return std::nullopt;
  return value;
}

int run_mode(RunMode mode, const std::vector<std::string>& args) {
  // A question about the program itself: answered, nothing else runs.
  if (mode == RunMode::help || mode == RunMode::version) {
    say(mode == RunMode::help ? usage_text() : version_text());
    return 0;
  }
  if (mode == RunMode::watcher) {
    setup(true);
    // Returns at once when another watcher holds the guard: a normal end.
    watch_main(watch_hooks_from_env());
    return 0;
  }
  if (mode == RunMode::setup) {
    setup(false);
    // Once a day, as the watcher's first pass does; nothing here stops the
    // setup from ending well.
    try {
      tidy_at_setup();
    } catch (...) {
    }
    return 0;
  }
  // What setup had to make decides the rest: an empty list means everything was in place, so this
  // start is a check; otherwise it takes the first-run path below.
  MadeList made = setup(true);
  const std::vector<std::string> named = named_files(args);
  if (made.empty()) {
    if (named.empty()) {
      run_check();
    } else {
      check_named(named);
    }
    return 0;
  }
  // A first run (or a repair): the watcher takes up any waiting file; this
  // start only greets.
  start_watcher();
  const std::string welcome = files::join(data_dir(), WELCOME_PAGE);
  // The greeting is either the welcome page or, when that file is not there, the notice listing
  // what was made, not both.
  if (files::exists(welcome)) {
    open_path(welcome);
  } else {
    say(ready_notice(made));
  }
  // A list dragged onto the program at its very first start is checked too.
  if (!named.empty()) check_named(named);
  return 0;
}

}  // namespace

// Gathers the flags before deciding, so the order of arguments does not matter: "--watch --help"
// gives help. An option matches only as a whole argument, in any letter case; unknown ones are
// ignored here and leave the standard mode.
RunMode choose_mode(const std::vector<std::string>& args) {
  bool help = false;
  bool version = false;
  bool watch = false;
  bool setup_option = false;
  for (const std::string& arg : args) {
    std::string lower = ascii_lower(arg);
    if (lower == "--help" || lower == "-h") help = true;
    if (lower == "--version") version = true;
    if (lower == "--watch") watch = true;
    if (lower == "--setup") setup_option = true;
  }
  if (help) return RunMode::help;
  if (version) return RunMode::version;
  if (watch) return RunMode::watcher;
  if (setup_option) return RunMode::setup;
  return RunMode::standard;
}

std::string version_text() { return std::string("sorune ") + SORUNE_VERSION; }

std::string usage_text() {
  return version_text() +
         "\n"
         "歯科医院の予約一覧（CSV・Excel・PDF）をチェックし、結果をブラウザで開きます。\n"
         "\n"
         "使い方:\n"
         "  sorune            初回は準備をして見張りを始めます。次からは「sorune_取込」の一番新しい予約一覧をすぐチェックします。\n"
         "  sorune ファイル   そのファイルをすぐチェックします（soruneのアイコンにファイルを重ねたときと同じです）。\n"
         "  sorune --watch    見張り: 「sorune_取込」に入れた予約一覧を自動でチェックします。\n"
         "  sorune --setup    足りないものを作り直し、作ったものを表示します。\n"
         "  sorune --help     この説明を表示します（-h でも同じ）。\n"
         "  sorune --version  バージョンを表示します。";
}

std::string ready_notice(const MadeList& made) {
  std::string text = "soruneの準備ができました！\n\n作成したもの:\n";
  for (const std::string& item : made) text += "・" + item + "\n";
  text +=
      "\n予約一覧（CSVまたはPDF）を、デスクトップの\n"
      "「sorune_取込」フォルダに入れてください。\n"
      "数秒後に自動でチェックし、結果がブラウザで開きます。";
  return text;
}

std::string no_file_notice(std::string_view inbox) {
  return std::string(
             "取り込みフォルダに予約一覧がありません。\n\n"
             "予約システムから書き出したCSVまたはPDFを、\n"
             "次のフォルダに入れてください:\n") +
         std::string(inbox) + "\n\n（フォルダを開きます）";
}

std::string failure_notice(std::string_view trace) {
  return "エラーが発生しました。\n\n" + last_chars(trace, 1500);
}

// Counts characters, not bytes, so the cut never splits valid UTF-8. For "aあ" (4 bytes) and n = 1,
// `i` steps from 4 over two continuation bytes to the lead byte at 1, and the 3 bytes of "あ" are
// returned. A text of n characters or fewer comes back whole.
std::string last_chars(std::string_view text, std::size_t n) {
  // Walk back over n character starts; UTF-8 continuation bytes (10xxxxxx)
  // belong to the character before them.
  std::size_t i = text.size();
  for (std::size_t count = 0; i > 0 && count < n; ++count) {
    do {
      --i;
    } while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80);
  }
  return std::string(text.substr(i));
}

std::string _exe_path() { return platform::exe_path(); }

std::string watcher_busy_notice(std::string_view name) {
  return "見張りが今、このファイルをチェックしています:\n" + safe_text::quote(name, 0) +
         "\n\nまもなく結果がブラウザで開きます。少しお待ちください。";
}

std::string held_file_notice(std::string_view name) {
  return "このファイルは、ほかのプログラム（Excel など）で開かれたままです:\n" + safe_text::quote(name, 0) +
         "\n\nそのプログラムでファイルを閉じてください。閉じると、見張りが自動でチェックします。";
}

namespace {

// A file in チェック中: the watcher is checking it now.
std::optional<std::string> being_checked() {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(files::to_path(places().WORK_DIR), ec), end; !ec && it != end;
       it.increment(ec)) {
    // The first entry is enough, so the loop body runs once at most. An empty folder, or one that
    // cannot be opened, gives no name.
    return files::from_path(it->path().filename());
  }
  return std::nullopt;
}

}  // namespace

// Whatever begins with "-" counts as an option, known or not. A file with such a name can still be
// given with a folder in front, as in "./-list.csv".
std::vector<std::string> named_files(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] != '-') out.push_back(arg);
  }
  return out;
}

// Each group with something to tell becomes one paragraph, with a blank line between paragraphs;
// with nothing to tell the result is empty.
std::string named_files_notice(const std::vector<std::string>& missing, const std::vector<std::string>& other_kinds,
                               std::size_t beyond) {
  std::vector<std::string> parts;
  const auto listed = [](const char* heading, const std::vector<std::string>& names) {
    std::string text = heading;
    for (const std::string& name : names) text += "\n・" + safe_text::quote(name, 0);
    return text;
  };
  if (!missing.empty()) parts.push_back(listed("次のものは見つからないか、ファイルではないため、チェックしませんでした:", missing));
  if (!other_kinds.empty()) {
    parts.push_back(listed("次のファイルは予約一覧の種類（CSV・Excel・PDF）ではないため、チェックしませんでした:",
                           other_kinds));
  }
  if (beyond > 0) {
    parts.push_back("一度にチェックできるのは " + std::to_string(NAMED_FILES_LIMIT) + " ファイルまでです。残りの " +
                    std::to_string(beyond) + " ファイルは、デスクトップの「sorune_取込」フォルダに入れてください。");
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "\n\n") + part;
  return text;
}

namespace {

// Whether `path` lies in the drop folder itself (not in 済み or エラー).
bool in_drop_folder(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path parent = files::to_path(path).parent_path();
  // Compares the folders themselves rather than their spelling, so a path through a link matches
  // too. `path` must be absolute: a bare file name has an empty parent, which counts as not in the
  // folder.
  return std::filesystem::equivalent(parent, files::to_path(places().INBOX), ec) && !ec;
}

// A manual check's notice for a file it did not check after all.
void tell_unchecked(const ProcessResult& result, std::string_view path) {
  if (result.outcome == ProcessResult::Outcome::taken) say(watcher_busy_notice(files::file_name(path)));
  if (result.outcome == ProcessResult::Outcome::held) say(held_file_notice(result.name));
}

}  // namespace

void check_named(const std::vector<std::string>& paths) {
  ensure_inbox();
  Watcher watcher(watch_hooks_from_env());
  std::vector<std::string> missing;
  std::vector<std::string> other_kinds;
  std::size_t checked = 0;
  for (const std::string& named : paths) {
    std::error_code ec;
    // Made absolute so that the parent folder can be compared later. The notice for missing names
    // still shows the argument as it was given.
    const std::string path = files::from_path(std::filesystem::absolute(files::to_path(named), ec));
    // A folder fails this test as well and is listed with the missing ones.
    if (ec || !std::filesystem::is_regular_file(files::to_path(path), ec)) {
      missing.push_back(named);
    } else if (!file_kind(path)) {
      other_kinds.push_back(files::file_name(path));
    } else if (checked < NAMED_FILES_LIMIT) {
      // Only files that can be checked use up the limit; missing names and other kinds do not.
      ++checked;
      // The watcher may be at work on a file in the drop folder, so this branch can end as taken
      // or held, and the user is told.
      if (in_drop_folder(path)) {
        tell_unchecked(process(watcher, path), path);
      } else {
        check_in_place(watcher, path);
      }
    }
  }
  // Each path adds to at most one of the three counts, so the subtraction cannot wrap below zero.
  // What remains are good files past the limit: 30 paths with 2 missing, 1 of another kind and 20
  // checked would leave 7.
  const std::size_t beyond = paths.size() - missing.size() - other_kinds.size() - checked;
  if (!missing.empty() || !other_kinds.empty() || beyond > 0) {
    log("指定されたファイルのうち、チェックしなかったもの: 見つからない " + std::to_string(missing.size()) +
        " 件、種類が違う " + std::to_string(other_kinds.size()) + " 件、上限を超えた " + std::to_string(beyond) + " 件");
    say(named_files_notice(missing, other_kinds, beyond));
  }
}

// Checks the one file in the drop folder with the latest modification time. Stranded files have to
// be put back before collect_inbox runs, or they would not be among the candidates.
void run_check() {
  ensure_inbox();
  // A list a check left in チェック中 when it was ended is the newest one
  // the staff saved, not one the watcher is checking.
  put_back_stranded();
  std::optional<std::string> chosen;
  // Holds a real time only once `chosen` is set, which is why the comparison below tests `chosen`
  // first.
  std::filesystem::file_time_type chosen_time;
  for (const std::string& path : collect_inbox()) {
    std::error_code ec;
    auto mtime = std::filesystem::last_write_time(files::to_path(path), ec);
    if (ec) continue;  // gone since the listing
    // Strictly later only: among equal times the first collected stays.
    if (!chosen || mtime > chosen_time) {
      chosen = path;
      chosen_time = mtime;
    }
  }
  if (!chosen) {
    // An empty drop folder does not mean there is no list: the watcher may have moved the only one
    // to its work folder. Asking the user to supply a file would then be wrong.
    if (std::optional<std::string> busy = being_checked()) {
      say(watcher_busy_notice(*busy));
      return;
    }
    const std::string inbox = places().INBOX;
    say(no_file_notice(inbox));
    open_path(inbox);
    return;
  }
  Watcher watcher(watch_hooks_from_env());
  tell_unchecked(process(watcher, *chosen), *chosen);
}

// A variable that is unset or refused by positive_env leaves the default of WatchHooks in place,
// so each one can be overridden alone.
WatchHooks watch_hooks_from_env() {
  WatchHooks hooks;
  if (auto ms = positive_env("SORUNE_TEST_POLL_MS")) hooks.poll = std::chrono::milliseconds(*ms);
  if (auto ms = positive_env("SORUNE_TEST_SETTLE_MS")) hooks.settle = std::chrono::milliseconds(*ms);
  if (auto ms = positive_env("SORUNE_TEST_EMPTY_MS")) hooks.empty_wait = std::chrono::milliseconds(*ms);
  if (auto ms = positive_env("SORUNE_TEST_HELD_MS")) hooks.held_wait = std::chrono::milliseconds(*ms);
  if (auto ms = positive_env("SORUNE_TEST_CHECK_MS")) hooks.check_delay = std::chrono::milliseconds(*ms);
  // Port numbers have 16 bits: 65535 is taken, 65536 is ignored. The bound also keeps the cast to
  // int from losing anything.
  if (auto port = positive_env("SORUNE_TEST_GUARD_PORT"); port && *port < 65536) hooks.port = static_cast<int>(*port);
  return hooks;
}

int sorune_main(const std::vector<std::string>& args) {
  try {
    return run_mode(choose_mode(args), args);
  } catch (...) {
    // The trace comes from the exception being handled, so it has to be fetched inside this
    // handler.
    say(failure_notice(failure_trace_current()), "sorune エラー", NoticeKind::error);
    return 1;
  }
}

}  // namespace sorune

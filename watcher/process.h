// The one pipeline: an exported appointment file becomes a result page (or
// the unreadable-file page), the file moves into 済み (or エラー), and the
// page opens in the browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"
#include "watcher/filing.h"
#include "watcher/watcher.h"

namespace sorune {

// The failure of a file that gave no appointment at all.
inline constexpr std::string_view NO_RECORDS_MESSAGE =
    "予約データを1件も読み取れませんでした。ファイルの種類（CSV/PDF）や、お使いのシステムの取り込み設定を確認してください。";
// The failure of a CSV or Excel file when no import configuration applies.
inline constexpr std::string_view NO_CONFIG_MESSAGE =
    "取り込み設定が見つかりません。「取り込み設定」フォルダにお使いのシステムの設定(JSON)を置いてください。";
// The failure of a file that holds nothing at all: an export that failed.
inline constexpr std::string_view EMPTY_FILE_MESSAGE =
    "ファイルが空っぽです（0 バイト）。予約システムからの書き出しがうまくいかなかったようです。もう一度書き出して、取り込みフォルダに入れ直してください。";

// The records of an appointment file and the name the page shows as their
// source.
struct LoadedRecords {
  std::vector<AppointmentRecord> recs;
  std::string source;
  // The import configuration read through, as config_label shows it; "" for
  // a PDF.
  std::string config = "";
  // The log line on why that configuration was chosen; "" when there was
  // only one to take.
  std::string choice = "";
};

// Reads a file by its kind (FILE_KINDS): CSV and Excel through the import
// configuration choose_import_config picks, anything else as an
// appointment-list PDF. Throws ReadError with NO_CONFIG_MESSAGE when no
// configuration applies, NoFittingConfigError when a CSV or Excel file gave
// no record and no configuration fits its header, or the reader's failure
// (inside the context of the configuration used). Any other empty list is
// not a failure here.
LoadedRecords load_records(std::string_view path);

// What became of a file handed to process().
struct ProcessResult {
  enum class Outcome {
    checked,   // a result page opened
    failed,    // the unreadable-file page opened
    replaced,  // the file changed while it was checked: put back, no page
    taken,     // another process took it first (or it is gone): nothing done
    held,      // another program holds it open: left where it is, no page
  };
  Outcome outcome = Outcome::taken;
  std::string name;            // the file's name as shown
  std::optional<std::string> page;
  bool moved = false;          // the file left the drop folder
  FileFailure failure;         // why it was held, or could not be moved
};

// Processes one file end to end: claims it, reads and checks it, writes and
// opens its page, files it into 済み or エラー. A file that cannot be filed
// goes back into the drop folder and is remembered in the state (not taken
// up again until it changes), and its page says so. Only a failure inside
// the failure branch reaches the caller; the file is then back in the drop
// folder. `started` gives the time stamp of every name the call produces
// (absent: the watcher's clock now).
ProcessResult process(Watcher& watcher, std::string_view path, std::optional<TimePoint> started = std::nullopt);

// Checks a file where it lies, outside the drop folder (a list dragged onto
// the program): the result page, or the unreadable-file page, is written and
// opened as process() does, and the file itself is neither moved nor
// remembered. Only a failure to write the unreadable-file page reaches the
// caller.
ProcessResult check_in_place(Watcher& watcher, std::string_view path, std::optional<TimePoint> started = std::nullopt);

}  // namespace sorune

// The one pipeline: an exported appointment file becomes a result page (or
// the unreadable-file page), the file moves into 済み (or エラー), and the
// page opens in the browser.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"

namespace sorune {

// The failure of a file that gave no appointment at all.
inline constexpr std::string_view NO_RECORDS_MESSAGE =
    "予約データを1件も読み取れませんでした。ファイルの種類（CSV/PDF）や、お使いのシステムの取り込み設定を確認してください。";
// The failure of a CSV or Excel file when no import configuration applies.
inline constexpr std::string_view NO_CONFIG_MESSAGE =
    "取り込み設定が見つかりません。「取り込み設定」フォルダにお使いのシステムの設定(JSON)を置いてください。";

// The records of an appointment file and the name the page shows as their
// source.
struct LoadedRecords {
  std::vector<AppointmentRecord> recs;
  std::string source;
};

// Reads a file by its extension: .csv/.xls/.xlsx/.xlsm through the chosen
// import configuration, anything else as an appointment-list PDF. Throws
// ReadError with NO_CONFIG_MESSAGE when no configuration applies, or the
// reader's failure. An empty list is not a failure here.
LoadedRecords load_records(std::string_view path);

// The import configuration to use: of the non-sample configurations, the only
// one, or the one the state's import_config names exactly, or the first.
std::optional<std::string> choose_import_config();

// The newest file of the desktop folder whose name matches `pattern` ("*"
// any run of characters); absent when none does.
std::optional<std::string> newest(std::string_view pattern);

// Moves `path` into `folder` as "{stamp}_{file_name}" (rename, or copy with
// its modification time and delete). Never fails: on any failure the file
// stays where it was. An earlier file of the same name is never replaced.
void move_file(std::string_view path, std::string_view folder, std::string_view stamp);

// Processes one file end to end (see the file comment); `started` gives the
// time stamp of every name the call produces. Only a failure inside its
// failure branch reaches the caller.
void process(std::string_view path, std::chrono::system_clock::time_point started);
void process(std::string_view path);

}  // namespace sorune

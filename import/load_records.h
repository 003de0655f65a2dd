// An appointment file read into records by its kind: CSV and Excel exports
// through the import configuration chosen for them, anything else as an
// appointment-list PDF. The one home of "file -> records" for the pipeline
// and the commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/read_failure.h"
#include "model/record.h"

namespace sorune {

// The failure of a file that gave no appointment at all.
inline constexpr std::string_view NO_RECORDS_MESSAGE =
    "予約データを1件も読み取れませんでした。ファイルの種類（CSV/PDF）や、お使いのシステムの取り込み設定を確認してください。";
// The failure of a CSV or Excel file when no import configuration applies.
inline constexpr std::string_view NO_CONFIG_MESSAGE =
    "取り込み設定が見つかりません。「取り込み設定」フォルダにお使いのシステムの設定(JSON)を置いてください。";
// The failure of a CSV or Excel file that no import configuration fits.
inline constexpr std::string_view NO_FITTING_CONFIG_MESSAGE =
    "このファイルに合う取り込み設定がありません。ファイルの見出しの行に、どの取り込み設定の列もそろっていませんでした。";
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
  // Why that configuration was chosen, for the log; "" when there was only
  // one to take.
  std::string reason = "";
  // Why the file gave no record (no_config, no_fitting_config, no_records or
  // empty_file), its trace naming the configuration used; absent when
  // records were read.
  std::optional<ReadFailure> failure = std::nullopt;
};

// Reads the file at `path` by its kind (FILE_KINDS). A file of 0 bytes is
// empty_file. CSV and Excel go through the configuration choose_import_config
// picks, `chosen` being the clinic's choice among several (the file name of
// one); none is no_config. When no configuration fits the file's header and
// the one used gave nothing, or failed for text its encoding could not
// decode, the failure is no_fitting_config with every configuration's fit.
// Any other empty result is no_records. A reader's other failures throw as
// they are, inside the context of the configuration used.
LoadedRecords load_records(std::string_view path, const std::optional<std::string>& chosen = std::nullopt);

}  // namespace sorune

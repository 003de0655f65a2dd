// The one pipeline: an exported appointment file becomes a result page (or
// the unreadable-file page), the file moves into 済み (or エラー), and the
// page opens in the browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/record.h"

namespace sorune {

// The records of an appointment file and the name the page shows as their
// source.
struct LoadedRecords {
  std::vector<AppointmentRecord> recs;
  std::string source;
};

// Reads a file by its extension: .csv/.xls/.xlsx/.xlsm through the chosen
// import configuration, anything else as an appointment-list PDF. Throws
// ReadError naming the missing configuration, or the reader's failure.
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

// Processes one file end to end (see the file comment). Only a failure
// inside its failure branch reaches the caller.
void process(std::string_view path);

}  // namespace sorune

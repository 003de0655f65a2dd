// Import configurations: one small JSON file per appointment system that says
// which export column feeds which record field, kept in the data folder's
// "取り込み設定" folder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.h"

namespace sorune {

// The configuration folder: "取り込み設定" in the data folder.
std::string CONFIG_DIR();

// One import configuration. Keys the reader does not know are ignored, so a
// file may carry explanations under keys of its own.
struct ImportConfig {
  // Display name of the configuration and of the source in the report.
  std::optional<std::string> name;
  // Encoding label of CSV files; "utf-8-sig" drops a byte-order mark.
  std::string encoding = "utf-8-sig";
  // Record field (or 時間帯 / 状態) -> header text of the source column, in
  // file order.
  std::vector<std::pair<std::string, std::string>> columns;
  std::map<std::string, std::string> chair_map;
  std::map<std::string, std::string> gender_map;
  // Status words: a row whose status contains one of them is left out.
  std::vector<std::string> skip_status;

  // The header text configured for `key`, or "" when none is.
  std::string column(std::string_view key) const;

  // From a parsed document, whose top level must be an object. Texts are
  // taken as they are, numbers as their decimal text, null as absent; a
  // single text stands for a one-entry skip_status. Any other type throws
  // ValueError naming the key.
  static ImportConfig from_json(const Json& doc);
};

// The configurations in `dir` (default CONFIG_DIR()), every file whose name
// ends in ".json" in any letter case, as (display name, full path) ordered by
// file name. The display name is the document's `name`, or the file name
// when there is none or the file cannot be read as a JSON object. A missing
// folder gives the empty list; this never fails.
std::vector<std::pair<std::string, std::string>> list_configs(const std::string& dir = CONFIG_DIR());

// Reads the configuration at `path` as UTF-8 JSON. A byte-order mark, a
// syntax error, a top level other than an object or a value of the wrong
// type throws ValueError; an unreadable file throws FileError.
ImportConfig load_config(std::string_view path);

}  // namespace sorune

#include "import/import_choice.h"

#include <utility>

#include "common/error.h"
#include "common/files.h"
#include "import/import_config.h"

namespace sorune {

namespace {

// (display name, full path), as list_configs gives them.
using Listed = std::vector<std::pair<std::string, std::string>>;

// The configurations that may be used, in file-name order: files whose names
// begin with "_" are samples to copy from, never used.
Listed usable_configs() {
  Listed out;
  for (auto& entry : list_configs()) {
    if (files::file_name(entry.second).rfind('_', 0) != 0) out.push_back(std::move(entry));
  }
  return out;
}

std::vector<ConfigFit> fits_of(std::string_view file, const Listed& configs) {
  std::vector<ConfigFit> out;
  std::optional<ExportHead> head;
  try {
    head.emplace(file);
  } catch (const Error&) {
    return out;  // read_any meets the same trouble and says what it is
  }
  for (const auto& [name, path] : configs) out.push_back(fit_config(*head, name, path));
  return out;
}

// The first configuration that can be loaded, or the first of all when none
// can: a broken file is no answer while a sound one is there.
std::size_t first_loadable(const Listed& configs) {
  for (std::size_t i = 0; i < configs.size(); ++i) {
    try {
      load_config(configs[i].second);
      return i;
    } catch (const Error&) {
    }
  }
  return 0;
}

// The choice among several configurations once their fits are known. The
// header decides only when exactly one configuration fits it; otherwise the
// order of the file names does, as it did before the header was looked at.
ImportChoice by_fit(const Listed& configs, std::vector<ConfigFit> fits) {
  std::vector<std::size_t> fitting;
  bool grid = false;
  for (std::size_t i = 0; i < fits.size(); ++i) {
    if (fits[i].fits()) fitting.push_back(i);
    grid = grid || fits[i].grid;
  }
  std::size_t pick = 0;
  std::string reason;
  if (fits.empty()) {
    pick = first_loadable(configs);
    reason = "ファイルの見出しを読めないため、読み込める設定のうちファイル名順で最初のもの";
  } else if (grid && !fitting.empty()) {
    pick = fitting.front();
    reason = "マス目型の予約表で列の設定を使わないため、ファイル名順で最初のもの";
  } else if (fitting.size() == 1) {
    pick = fitting.front();
    reason = "見出しの列がそろうのはこの設定だけ";
  } else if (fitting.size() > 1) {
    pick = fitting.front();
    reason = "見出しの列がそろう設定が" + std::to_string(fitting.size()) + "つあるため、ファイル名順で最初のもの";
  } else {
    pick = first_loadable(configs);
    reason = "見出しの列がそろう設定がないため、読み込める設定のうちファイル名順で最初のもの";
  }
  return {configs[pick].second, configs[pick].first, reason, std::move(fits)};
}

}  // namespace

std::optional<ImportChoice> choose_import_config(std::string_view file, const std::optional<std::string>& chosen) {
  const Listed configs = usable_configs();
  if (configs.empty()) return std::nullopt;
  if (configs.size() == 1) return ImportChoice{configs[0].second, configs[0].first, "", std::nullopt};
  if (chosen) {
    for (const auto& [shown, path] : configs) {
      if (files::file_name(path) == *chosen) return ImportChoice{path, shown, "状態ファイルの import_config で指定", std::nullopt};
    }
  }
  return by_fit(configs, fits_of(file, configs));
}

std::vector<ConfigFit> fit_import_configs(std::string_view file) {
  const Listed configs = usable_configs();
  return configs.empty() ? std::vector<ConfigFit>() : fits_of(file, configs);
}

}  // namespace sorune

#include "import/load_records.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/files.h"
#include "import/file_kind.h"
#include "import/import_choice.h"
#include "import/import_config.h"
#include "import/parse_vantoza.h"
#include "import/sorune_import.h"

namespace sorune {

namespace {

bool empty_file(std::string_view path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(files::to_path(path), ec);
  return !ec && size == 0;  // a size that cannot be read is left to the reader
}

bool none_fits(const std::vector<ConfigFit>& fits) {
  return !fits.empty() && std::none_of(fits.begin(), fits.end(), [](const ConfigFit& f) { return f.fits(); });
}

// A failure value inside the context the configuration's reading gives it.
LoadedRecords failed(LoadedRecords loaded, ReadFailure failure, const std::string& context) {
  if (!context.empty()) failure.add_context(context);
  loaded.recs.clear();
  loaded.failure = std::move(failure);
  return loaded;
}

// The fits of the choice, or read now when the choice did not look.
std::vector<ConfigFit> fits_for(ImportChoice& choice, std::string_view path) {
  return choice.fits ? std::move(*choice.fits) : fit_import_configs(path);
}

LoadedRecords load_spreadsheet(std::string_view path, const std::optional<std::string>& chosen) {
  const std::string file_name = files::file_name(path);
  LoadedRecords loaded;
  loaded.source = file_name;
  std::optional<ImportChoice> choice = choose_import_config(path, chosen);
  if (!choice) return failed(std::move(loaded), read_failure(ReadFailure::Kind::no_config, std::string(NO_CONFIG_MESSAGE)), "");
  loaded.config = config_label(choice->name, choice->path);
  loaded.reason = choice->reason;
  const std::string why = choice->reason.empty() ? "" : "（" + choice->reason + "）";
  // The trace names the configuration used, and why, whatever failed.
  const std::string context = "取り込み設定: " + loaded.config + why;
  try {
    const ImportConfig config = load_config(choice->path);
    loaded.source = config.name ? *config.name : file_name;
    try {
      loaded.recs = read_any(path, config);
    } catch (const UndecodableTextError&) {
      // Text the configuration's encoding cannot decode says little when no
      // configuration fits at all: that is what the staff need to hear.
      std::vector<ConfigFit> fits = fits_for(*choice, path);
      if (!none_fits(fits)) throw;
      return failed(std::move(loaded),
                    read_failure(ReadFailure::Kind::no_fitting_config, std::string(NO_FITTING_CONFIG_MESSAGE), std::move(fits)),
                    context);
    }
  } catch (...) {
    rethrow_with_context(context);
  }
  if (!loaded.recs.empty()) return loaded;
  // Nothing read: when no configuration fits the header, say what each one
  // missed. The header read for the choice serves again.
  std::vector<ConfigFit> fits = fits_for(*choice, path);
  if (none_fits(fits)) {
    return failed(std::move(loaded),
                  read_failure(ReadFailure::Kind::no_fitting_config, std::string(NO_FITTING_CONFIG_MESSAGE), std::move(fits)),
                  context);
  }
  return failed(std::move(loaded), read_failure(ReadFailure::Kind::no_records, std::string(NO_RECORDS_MESSAGE)), context);
}

}  // namespace

LoadedRecords load_records(std::string_view path, const std::optional<std::string>& chosen) {
  if (empty_file(path)) {
    LoadedRecords loaded;
    loaded.source = files::file_name(path);
    loaded.failure = read_failure(ReadFailure::Kind::empty_file, std::string(EMPTY_FILE_MESSAGE));
    return loaded;
  }
  if (is_spreadsheet(file_kind(path).value_or(FileKind::pdf))) return load_spreadsheet(path, chosen);
  LoadedRecords loaded{clean(parse_pdf(path)), files::file_name(path)};
  if (loaded.recs.empty()) loaded.failure = read_failure(ReadFailure::Kind::no_records, std::string(NO_RECORDS_MESSAGE));
  return loaded;
}

}  // namespace sorune

/*
 * Rereads the settings file when its identity changes; a failed read replaces the problem text and
 * keeps any settings read earlier.
 */
#include "settings/live_settings.h"

#include <utility>

namespace sorune {

LiveSettings::LiveSettings(std::string path) : path_(path.empty() ? SETTINGS_PATH() : std::move(path)) {
  // Taken before reading, so a save that lands during the read still shows as a change later.
  seen_ = platform::file_identity(path_);
  read();
}

void LiveSettings::read() {
  settings::Reading reading = settings::read(path_);
  problem_ = std::move(reading.problem);
  if (reading.settings) {
    settings_ = std::move(reading.settings);
    on_defaults_ = false;
  } else if (!settings_) {
    settings_.emplace(DEFAULTS());
    on_defaults_ = true;
  }
}

LiveSettings::Change LiveSettings::refresh() {
  std::optional<platform::FileIdentity> now = platform::file_identity(path_);
  if (now == seen_) return Change::none;
  seen_ = now;
  read();
  return problem_.empty() ? Change::reloaded : Change::unusable;
}

}  // namespace sorune

#include "settings/live_settings.h"

#include <utility>

#include "common/files.h"

namespace sorune {

namespace {

// The file's bytes as they are now; absent when it cannot be read.
std::optional<std::string> bytes_of(const std::string& path) {
  try {
    if (!files::exists(path)) return std::nullopt;
    return files::read_all(path, 64u << 20);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

LiveSettings::LiveSettings(std::string path, KeepCopy keep)
    : path_(path.empty() ? SETTINGS_PATH() : std::move(path)), keep_(keep) {
  seen_ = platform::file_identity(path_);
  read();
}

std::string LiveSettings::backup_path() const {
  return files::join(files::from_path(files::to_path(path_).parent_path()), SETTINGS_BACKUP_NAME);
}

void LiveSettings::read() {
  // The bytes before and after the reading: when they agree, they are the
  // bytes the settings were read from, and only those are ever kept.
  std::optional<std::string> before = keep_ == KeepCopy::yes ? bytes_of(path_) : std::nullopt;
  settings::Reading reading = settings::read(path_);
  problem_ = std::move(reading.problem);
  backup_problem_.clear();
  if (reading.settings) {
    settings_ = std::move(reading.settings);
    on_defaults_ = false;
    if (before && bytes_of(path_) == before) keep_copy(*before);
  } else if (!settings_) {
    settings_.emplace(DEFAULTS());
    on_defaults_ = true;
  }
}

void LiveSettings::keep_copy(const std::string& bytes) {
  const std::string copy = backup_path();
  if (bytes_of(copy) == bytes) return;
  try {
    // Whole or not at all: a copy cut short would be no copy to go back to.
    files::write_all(copy, bytes);
  } catch (const std::exception& e) {
    backup_problem_ = e.what();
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

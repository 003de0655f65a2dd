// The settings of a program that runs for long (the watcher): the last
// usable reading of 医院設定.json, read again whenever the file's time or
// size changes, so that settings the staff save take effect on the next
// file. A file that cannot be used never stops the program: the settings
// read before stay (the defaults when there were none), and the problem is
// kept for every page to show. The watcher also keeps the bytes of each
// usable reading as the last good copy, for the staff to go back to when a
// save breaks the file.
#pragma once

#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "settings/sorune_settings.h"

namespace sorune {

// The last good copy: the file beside the settings file that holds the bytes
// of the last usable reading.
inline constexpr const char* SETTINGS_BACKUP_NAME = "医院設定_バックアップ.json";

class LiveSettings {
 public:
  // Whether the bytes of a usable reading are kept as the last good copy.
  enum class KeepCopy { no, yes };

  // Reads the file at `path` (default SETTINGS_PATH()) now.
  explicit LiveSettings(std::string path = "", KeepCopy keep = KeepCopy::no);

  // What a refresh found.
  enum class Change {
    none,      // the file is as it was
    reloaded,  // read again and in use
    unusable,  // changed but cannot be used: the settings before stay
  };
  // Looks at the file's time and size; reads it again when they changed
  // (a file that appears or disappears counts as changed).
  Change refresh();

  const Settings& settings() const { return *settings_; }
  const std::string& path() const { return path_; }
  // Why the file as it stands cannot be used; empty while it can.
  const std::string& problem() const { return problem_; }
  // True while the settings in use are the defaults because the file has
  // never been usable; false when they are an earlier reading of the file.
  bool on_defaults() const { return on_defaults_; }

  // SETTINGS_BACKUP_NAME beside the settings file.
  std::string backup_path() const;
  // Why the last reading's copy could not be written; empty when it was,
  // when it was there already, or when there was nothing to keep.
  const std::string& backup_problem() const { return backup_problem_; }

 private:
  void read();
  // With KeepCopy::yes: writes `bytes` (a usable reading's) as the last good
  // copy unless it holds them already.
  void keep_copy(const std::string& bytes);

  std::string path_;
  KeepCopy keep_;
  std::string backup_problem_;
  std::optional<platform::FileIdentity> seen_;
  std::optional<Settings> settings_;
  std::string problem_;
  bool on_defaults_ = false;
};

}  // namespace sorune

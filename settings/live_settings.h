// The settings of a program that runs for long (the watcher): the last
// usable reading of 医院設定.json, read again whenever the file's time or
// size changes, so that settings the staff save take effect on the next
// file. A file that cannot be used never stops the program: the settings
// read before stay (the defaults when there were none), and the problem is
// kept for every page to show.
#pragma once

#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "settings/sorune_settings.h"

namespace sorune {

class LiveSettings {
 public:
  // Reads the file at `path` (default SETTINGS_PATH()) now.
  explicit LiveSettings(std::string path = "");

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

 private:
  void read();

  std::string path_;
  std::optional<platform::FileIdentity> seen_;
  std::optional<Settings> settings_;
  std::string problem_;
  bool on_defaults_ = false;
};

}  // namespace sorune

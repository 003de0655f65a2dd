/*
 * Checks how synced_folder_of decides whether a path lies inside a cloud client's folder, and
 * which service and root folder it reports. Each test walks a table of cases, passing a path with
 * a description of the machine: a flag for Windows rules, the home folder and the roots named by
 * OneDrive's variables. The result is compared whole, so both the service name and the root's
 * exact spelling must match, and nullopt stands for a folder that is not synced. The tests create
 * none of these folders, so the expected answers follow from the strings alone.
 */
#include "platform/cloud_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorune {
namespace {

// With no roots given, a match has to come from the shape of the path and the home folder.
const std::vector<std::string> kNoVariables;
// Also passed in cases that expect nullopt: a root being set must not make paths outside it count
// as synced.
const std::vector<std::string> kPersonal = {"C:\\Users\\sato\\OneDrive"};

// The drop folder's path (and so the desktop's) against the shapes real
// machines give it: OneDrive personal and business with and without the
// client's variables, a desktop redirected elsewhere, Japanese user names,
// other clients, and folders only named like synced ones.
TEST(CloudSyncTest, WindowsPathShapes) {
  struct Case {
    const char* what;
    // The folder asked about, always at least one level below the root expected for it.
    std::string path;
    // Without a variable, a OneDrive folder counts only directly below this folder: the one inside
    // Documents gives nullopt. The comparison must end at a whole folder name, so a user folder
    // that merely starts with this home's name is no match.
    std::string home;
    // A root listed here counts wherever it lies: D:\OneDrive is synced when listed and nullopt
    // when not. It too must match whole folder names, so OneDrive2 is not inside OneDrive.
    std::vector<std::string> roots;  // OneDrive, OneDriveConsumer, OneDriveCommercial as set
    // The root is cut from the path as given and keeps its letter case, even where it matched a
    // variable written differently; forward slashes come back as backslashes.
    std::optional<SyncedFolder> synced;
  } cases[] = {
      {"personal, Windows 11's redirected desktop", "C:\\Users\\sato\\OneDrive\\Desktop\\sorune_取込", "C:\\Users\\sato",
       kPersonal, SyncedFolder{"OneDrive", "C:\\Users\\sato\\OneDrive"}},
      {"personal, Japanese desktop name, the variables missing", "C:\\Users\\sato\\OneDrive\\デスクトップ\\sorune_取込",
       "C:\\Users\\sato", kNoVariables, SyncedFolder{"OneDrive", "C:\\Users\\sato\\OneDrive"}},
      {"business", "C:\\Users\\sato\\OneDrive - 株式会社ほるたか\\デスクトップ\\sorune_取込", "C:\\Users\\sato",
       {"C:\\Users\\sato\\OneDrive - 株式会社ほるたか"},
       SyncedFolder{"OneDrive", "C:\\Users\\sato\\OneDrive - 株式会社ほるたか"}},
      {"business, the variables missing", "C:\\Users\\sato\\OneDrive - Contoso\\Desktop\\sorune_取込", "C:\\Users\\sato",
       kNoVariables, SyncedFolder{"OneDrive", "C:\\Users\\sato\\OneDrive - Contoso"}},
      {"a Japanese user name with a space", "C:\\Users\\山田 花子\\OneDrive\\デスクトップ\\sorune_取込",
       "C:\\Users\\山田 花子", {"C:\\Users\\山田 花子\\OneDrive"}, SyncedFolder{"OneDrive", "C:\\Users\\山田 花子\\OneDrive"}},
      {"another letter case than the variable", "c:\\users\\SATO\\onedrive\\Desktop\\sorune_取込", "C:\\Users\\sato",
       kPersonal, SyncedFolder{"OneDrive", "c:\\users\\SATO\\onedrive"}},
      {"slashes and a trailing separator", "C:/Users/sato/OneDrive/Desktop/sorune_取込/", "C:\\Users\\sato", kPersonal,
       SyncedFolder{"OneDrive", "C:\\Users\\sato\\OneDrive"}},
      {"OneDrive moved to another drive, named by the variable", "D:\\OneDrive\\デスクトップ\\sorune_取込",
       "C:\\Users\\sato", {"D:\\OneDrive"}, SyncedFolder{"OneDrive", "D:\\OneDrive"}},
      {"a desktop redirected to D:", "D:\\Desktop\\sorune_取込", "C:\\Users\\sato", kPersonal, std::nullopt},
      {"the local desktop while OneDrive runs", "C:\\Users\\sato\\Desktop\\sorune_取込", "C:\\Users\\sato", kPersonal,
       std::nullopt},
      {"the local Japanese desktop", "C:\\Users\\山田 花子\\デスクトップ\\sorune_取込", "C:\\Users\\山田 花子",
       kNoVariables, std::nullopt},
      {"a folder D:\\OneDrive no variable names", "D:\\OneDrive\\Desktop\\sorune_取込", "C:\\Users\\sato", kNoVariables,
       std::nullopt},
      {"a name that only begins like OneDrive", "C:\\Users\\sato\\OneDriveの控え\\Desktop\\sorune_取込",
       "C:\\Users\\sato", kPersonal, std::nullopt},
      {"OneDrive inside Documents, not the client's", "C:\\Users\\sato\\Documents\\OneDrive\\Desktop\\sorune_取込",
       "C:\\Users\\sato", kNoVariables, std::nullopt},
      {"another user's OneDrive is no prefix of this home", "C:\\Users\\satoko\\OneDrive\\Desktop\\sorune_取込",
       "C:\\Users\\sato", kPersonal, std::nullopt},
      {"the variable's folder only as a name's head", "C:\\Users\\sato\\OneDrive2\\Desktop\\sorune_取込",
       "C:\\Users\\sato", kPersonal, std::nullopt},
      {"Dropbox", "C:\\Users\\sato\\Dropbox\\Desktop\\sorune_取込", "C:\\Users\\sato", kNoVariables,
       SyncedFolder{"Dropbox", "C:\\Users\\sato\\Dropbox"}},
      {"Dropbox of a team", "C:\\Users\\sato\\Dropbox (ほるたか)\\Desktop\\sorune_取込", "C:\\Users\\sato", kNoVariables,
       SyncedFolder{"Dropbox", "C:\\Users\\sato\\Dropbox (ほるたか)"}},
      {"Google Drive's drive", "G:\\マイドライブ\\デスクトップ\\sorune_取込", "C:\\Users\\sato", kNoVariables,
       SyncedFolder{"Google ドライブ", "G:\\マイドライブ"}},
      {"Google Drive's drive in English", "G:\\My Drive\\Desktop\\sorune_取込", "C:\\Users\\sato", kNoVariables,
       SyncedFolder{"Google ドライブ", "G:\\My Drive"}},
      {"the home folder itself as the desktop", "C:\\Users\\sato\\sorune_取込", "C:\\Users\\sato", kPersonal,
       std::nullopt},
  };
  for (const Case& c : cases) {
    // The cases share one assertion, so this label is what tells which of them failed.
    SCOPED_TRACE(c.what);
    // The leading true selects the Windows rules, under which letter case is ignored and both
    // kinds of slash separate folders.
    EXPECT_EQ(synced_folder_of(c.path, {true, c.home, c.roots}), c.synced);
  }
}

// Here letter case matters, so "dropbox" in the home folder is not taken for Dropbox, and a folder
// named OneDrive outside the home folder does not count.
TEST(CloudSyncTest, MacAndOtherPathShapes) {
  struct Case {
    const char* what;
    std::string path;
    // Below CloudStorage the root is the whole next folder, including whatever follows the
    // service's name. For Google Drive it therefore stops at the account's folder, one level above
    // マイドライブ, whereas in the Windows cases マイドライブ is itself part of the root.
    std::optional<SyncedFolder> synced;
  } cases[] = {
      {"OneDrive in CloudStorage", "/Users/sato/Library/CloudStorage/OneDrive-Personal/Desktop/sorune_取込",
       SyncedFolder{"OneDrive", "/Users/sato/Library/CloudStorage/OneDrive-Personal"}},
      {"OneDrive of a company", "/Users/sato/Library/CloudStorage/OneDrive-株式会社ほるたか/デスクトップ/sorune_取込",
       SyncedFolder{"OneDrive", "/Users/sato/Library/CloudStorage/OneDrive-株式会社ほるたか"}},
      {"Google Drive", "/Users/sato/Library/CloudStorage/GoogleDrive-sato@example.jp/マイドライブ/sorune_取込",
       SyncedFolder{"Google ドライブ", "/Users/sato/Library/CloudStorage/GoogleDrive-sato@example.jp"}},
      {"iCloud Drive", "/Users/sato/Library/Mobile Documents/com~apple~CloudDocs/Desktop/sorune_取込",
       SyncedFolder{"iCloud Drive", "/Users/sato/Library/Mobile Documents/com~apple~CloudDocs"}},
      {"Dropbox in the home folder", "/Users/sato/Dropbox/Desktop/sorune_取込",
       SyncedFolder{"Dropbox", "/Users/sato/Dropbox"}},
      {"the local desktop", "/Users/sato/Desktop/sorune_取込", std::nullopt},
      {"letter case counts here", "/Users/sato/dropbox/Desktop/sorune_取込", std::nullopt},
      {"another library folder", "/Users/sato/Library/Caches/Desktop/sorune_取込", std::nullopt},
      {"outside the home folder", "/Volumes/OneDrive/Desktop/sorune_取込", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // False turns the Windows rules off. The home folder is the same for every case and no roots
    // are given, so each match rests on the path's shape below that home.
    EXPECT_EQ(synced_folder_of(c.path, {false, "/Users/sato", {}}), c.synced);
  }
}

}  // namespace
}  // namespace sorune

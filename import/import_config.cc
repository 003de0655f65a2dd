#include "import/import_config.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "platform/sorune_paths.h"

namespace sorune {

namespace {

// A configuration value as text: texts as they are, numbers as their JSON
// text (a header "1" written as 1 still works), null as absent. Anything
// else is a mistake in the file that should be named, not guessed at.
std::optional<std::string> text_of(const Json& v, const std::string& what) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return v.dump();
  if (v.is_null()) return std::nullopt;
  throw ValueError("取り込み設定の「" + what + "」は文字で書いてください（今の値: " + safe_text::quote(json::dump_line(v)) +
                   "）");
}

std::map<std::string, std::string> text_map(const Json& doc, const std::string& key) {
  std::map<std::string, std::string> out;
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return out;
  if (!it->is_object()) throw ValueError("取り込み設定の「" + key + "」は { \"読み取った文字\": \"置き換える文字\" } の形で書いてください");
  for (auto m = it->begin(); m != it->end(); ++m) {
    if (auto v = text_of(m.value(), key + "」→「" + m.key())) out[m.key()] = *v;
  }
  return out;
}

bool ends_with_json(const std::string& name) {
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 5);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return tail == ".json";
}

// What the clinic can do about a configuration that cannot be read: files
// read through it fail until it is mended.
constexpr const char* kFixTheFile =
    "この設定では予約一覧を取り込めません。「取り込み設定」フォルダのこのファイルをメモ帳などで直して保存してください"
    "（書き方の見本は「_サンプル_他社システム.json」です）。";

// The parsed document of a configuration file, which must be a JSON object.
Json read_document(std::string_view path) {
  const std::string bytes = files::read_all(path);
  const std::string name = safe_text::quote(files::file_name(path));
  // Configurations are plain UTF-8; the JSON parser would skip a byte-order
  // mark silently, so it is refused here with a hint how to fix the file.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    throw ValueError("取り込み設定「" + name +
                     "」の先頭に BOM（バイト順マーク）があります。BOM なしの UTF-8 で保存し直してください。");
  }
  Json doc = json::parse(bytes, "取り込み設定「" + name + "」", kFixTheFile);
  if (!doc.is_object()) {
    throw ValueError("取り込み設定「" + name + "」は { で始まる JSON のオブジェクトで書いてください");
  }
  return doc;
}

}  // namespace

std::string CONFIG_DIR() { return files::join(data_dir(), "取り込み設定"); }

std::string ImportConfig::column(std::string_view key) const {
  for (const auto& [field, header] : columns) {
    if (field == key) return header;
  }
  return "";
}

ImportConfig ImportConfig::from_json(const Json& doc) {
  if (!doc.is_object()) throw ValueError("取り込み設定は { で始まる JSON のオブジェクトで書いてください");
  ImportConfig cfg;
  if (auto it = doc.find("name"); it != doc.end()) cfg.name = text_of(*it, "name");
  if (auto it = doc.find("encoding"); it != doc.end()) {
    if (auto v = text_of(*it, "encoding")) cfg.encoding = *v;
  }
  if (auto it = doc.find("columns"); it != doc.end() && !it->is_null()) {
    if (!it->is_object()) throw ValueError("取り込み設定の「columns」は { \"項目名\": \"列の見出し\" } の形で書いてください");
    for (auto m = it->begin(); m != it->end(); ++m) {
      cfg.columns.emplace_back(m.key(), text_of(m.value(), "columns」→「" + m.key()).value_or(""));
    }
  }
  cfg.chair_map = text_map(doc, "chair_map");
  cfg.gender_map = text_map(doc, "gender_map");
  if (auto it = doc.find("skip_status"); it != doc.end() && !it->is_null()) {
    if (it->is_array()) {
      for (const Json& v : *it) {
        if (auto s = text_of(v, "skip_status")) cfg.skip_status.push_back(*s);
      }
    } else if (auto s = text_of(*it, "skip_status")) {
      cfg.skip_status.push_back(*s);
    }
  }
  return cfg;
}

std::vector<std::pair<std::string, std::string>> list_configs(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(files::to_path(dir), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) continue;
    std::string name = files::from_path(it->path().filename());
    if (ends_with_json(name)) names.push_back(std::move(name));
  }
  // UTF-8 byte order is code-point order.
  std::sort(names.begin(), names.end());

  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& name : names) {
    std::string path = files::join(dir, name);
    std::string shown = name;
    try {
      Json doc = read_document(path);
      if (auto it = doc.find("name"); it != doc.end() && (it->is_string() || it->is_number())) {
        shown = *text_of(*it, "name");
      }
    } catch (...) {
      // A broken file is still listed, under its file name; loading it later
      // reports what is wrong with it.
    }
    out.emplace_back(std::move(shown), std::move(path));
  }
  return out;
}

ImportConfig load_config(std::string_view path) { return ImportConfig::from_json(read_document(path)); }

}  // namespace sorune

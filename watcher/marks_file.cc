/*
 * Reads the file of confirmed marks and checks it strictly before handing over anything.
 * read_marks looks at the path and size, then passes the bytes to parse_marks, which checks the
 * document's frame and has mark_of check each entry. A failure becomes a Japanese text in the
 * result, with no marks beside it, so callers must look at that text before taking an empty list
 * as "no marks".
 */
#include "watcher/marks_file.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/files.h"
#include "common/json.h"

namespace sorune {

namespace {

// Lower case only: "0123456789abcdef" passes, "0123456789ABCDEF" does not. The cast is needed
// because isdigit is undefined for negative char values.
bool is_key(std::string_view key) {
  if (key.size() != 16) return false;
  for (char c : key) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

// Tests the shape, not the calendar: "2024-13-45" passes.
bool is_iso_date(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(d[i]))) return false;
  }
  return true;
}

// The mark of one entry; the reason it is not one in `why`.
std::optional<Mark> mark_of(const Json& m, std::string& why) {
  if (!m.is_object()) {
    why = "印の形になっていません";
    return std::nullopt;
  }
  Mark out;
  const std::pair<const char*, std::string*> fields[] = {
      {"key", &out.key}, {"day", &out.day}, {"reason", &out.reason}, {"at", &out.at}};
  for (const auto& [name, field] : fields) {
    auto it = m.find(name);
    if (it == m.end() || !it->is_string()) {
      why = std::string("「") + name + "」がありません";
      return std::nullopt;
    }
    *field = it->get<std::string>();
  }
  if (!is_key(out.key)) {
    why = "「key」が16けたの英数字ではありません";
    return std::nullopt;
  }
  if (!is_iso_date(out.at)) {
    why = "「at」が日付（YYYY-MM-DD）ではありません";
    return std::nullopt;
  }
  return out;
}

MarksRead problem(std::string text) { return {{}, std::move(text)}; }

}  // namespace

MarksRead parse_marks(std::string_view bytes) {
  // Drops a UTF-8 byte order mark, which some editors put in front.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.remove_prefix(3);
  Json doc;
  try {
    doc = json::parse(bytes);
  } catch (...) {
    return problem("中身が壊れています（JSONとして読めません）");
  }
  if (!doc.is_object()) return problem("soruneの確認済みの記録ではありません（形が違います）");
  auto version = doc.find("version");
  if (version == doc.end() || *version != 1) {
    return problem("soruneの確認済みの記録ではないか、このsoruneでは読めない版です（version が 1 ではありません）");
  }
  auto marks = doc.find("marks");
  if (marks == doc.end() || !marks->is_array()) return problem("「marks」が一覧になっていません");
  MarksRead out;
  for (std::size_t i = 0; i < marks->size(); ++i) {
    std::string why;
    std::optional<Mark> m = mark_of((*marks)[i], why);
    // One bad entry refuses the whole file, and the marks already read are dropped. Counting
    // starts at 1 for the reader: index 2 is reported as "3件目".
    if (!m) return problem(std::to_string(i + 1) + "件目の印が読めません（" + why + "）");
    out.marks.push_back(std::move(*m));
  }
  return out;
}

MarksRead read_marks(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(files::to_path(path), ec);
  // A missing file simply means no marks. This comes before the test of `ec`, which may be set for
  // a missing path too.
  if (st.type() == std::filesystem::file_type::not_found) return {};
  if (ec) return problem("ファイルを調べられません（" + ec.message() + "）");
  if (st.type() != std::filesystem::file_type::regular) {
    return problem("ふつうのファイルではありません（同じ名前のフォルダなどが置かれています）");
  }
  const std::uintmax_t size = std::filesystem::file_size(files::to_path(path), ec);
  // A size that cannot be had is passed over here, as read_all is given the same limit.
  if (!ec && size > MARKS_MAX_BYTES) return problem("大きすぎます（1MBまでしか読みません）");
  try {
    return parse_marks(files::read_all(path, MARKS_MAX_BYTES));
  } catch (const std::exception& e) {
    return problem("読み込めません（" + std::string(e.what()) + "）");
  }
}

}  // namespace sorune

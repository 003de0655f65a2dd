#include "common/json.h"

#include <algorithm>

#include "common/error.h"
#include "common/safe_text.h"
#include "common/text.h"

namespace sorune {

namespace json {

bool truthy(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<long long>() != 0;
  if (v.is_number_unsigned()) return v.get<unsigned long long>() != 0;
  if (v.is_number_float()) return v.get<double>() != 0.0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return true;
}

namespace {

// Where the parser stopped, as a person counts: "3 行目 5 文字目". `byte` is
// the parser's 1-based count of the bytes it had read.
std::string position(std::string_view text, std::size_t byte) {
  const std::string_view before = text.substr(0, std::min(byte > 0 ? byte - 1 : 0, text.size()));
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t column = text::length(before.substr(line_start)) + 1;
  return std::to_string(line) + " 行目 " + std::to_string(column) + " 文字目";
}

// The parser's description, short: without its code and its own position
// ("[json.exception.parse_error.101] parse error at line 1, column 2: "),
// and without the bytes it last read ("; last read: '...'"), which are file
// content of any kind and are already pointed at by line and character.
std::string library_words(const std::string& what) {
  std::string words = what;
  if (words.rfind("[json.exception.", 0) == 0 && words.find("] ") != std::string::npos)
    words.erase(0, words.find("] ") + 2);
  if (words.rfind("parse error", 0) == 0 && words.find(": ") != std::string::npos) words.erase(0, words.find(": ") + 2);
  if (words.rfind("syntax error while parsing ", 0) == 0 && words.find(" - ") != std::string::npos)
    words.erase(0, words.find(" - ") + 3);
  constexpr std::string_view kLastRead = "; last read: '";
  if (const std::size_t from = words.find(kLastRead); from != std::string::npos) {
    const std::size_t expected = words.find("'; expected ", from + kLastRead.size());
    words.erase(from, expected == std::string::npos ? std::string::npos : expected + 1 - from);
  }
  return safe_text::quote(words);
}

// What kind of mistake the parser met, in words a clinic can act on. The
// parser's wording is matched loosely; anything unforeseen gets the most
// common cause.
std::string mistake(const std::string& words) {
  auto has = [&](std::string_view part) { return words.find(part) != std::string::npos; };
  if (has("UTF-8")) return "UTF-8 として読めない文字があります。UTF-8 以外の文字コードで保存された可能性があります";
  if (has("BOM")) return "先頭の BOM（バイト順マーク）が壊れています";
  if (has("control character")) return "「\"」で囲んだ文字の中に改行などの見えない文字があります";
  if (has("missing closing quote")) return "「\"」が閉じられていません";
  if (has("backslash") || has("surrogate") || has("\\u")) return "「\\」の使い方が正しくありません";
  if (has("invalid number")) return "数の書き方が正しくありません";
  if (has("unexpected end of input")) return "途中で終わっています。「}」や「]」が足りないか、ファイルが途中までしか保存されていません";
  if (has("expected end of input")) return "終わりの「}」のあとに余分な文字があります";
  if (has("invalid literal")) return "「\"」で囲まれていない文字か、true・false・null の書き間違いがあります";
  return "「,」「:」や括弧に、足りないものか余分なものがあります";
}

}  // namespace

Json parse(std::string_view text, std::string_view what, std::string_view advice) {
  const std::string head = std::string(what) + "を読み取れません: ";
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    if (text::trim(text).empty()) throw ValueError(head + "中身が空です。" + std::string(advice));
    const std::string words = library_words(e.what());
    throw ValueError(head + position(text, e.byte) + "に書き間違いがあります（" + mistake(words) + "）。" +
                         std::string(advice),
                     "（JSONライブラリの説明: " + words + "）");
  } catch (const nlohmann::json::out_of_range& e) {
    // The only one the parser raises: a number beyond what a double holds.
    throw ValueError(head + "大きすぎる数があります。" + std::string(advice),
                     "（JSONライブラリの説明: " + library_words(e.what()) + "）");
  } catch (const nlohmann::json::exception& e) {
    throw ValueError(head + "JSON として読めません。" + std::string(advice),
                     "（JSONライブラリの説明: " + library_words(e.what()) + "）");
  }
}

std::string dump_indented(const Json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dump_line(const Json& value) {
  auto scalar = [](const Json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
  if (value.is_object()) {
    std::string out = "{";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += scalar(Json(it.key())) + ": " + dump_line(it.value());
    }
    return out + "}";
  }
  if (value.is_array()) {
    std::string out = "[";
    bool first = true;
    for (const auto& v : value) {
      if (!first) out += ", ";
      first = false;
      out += dump_line(v);
    }
    return out + "]";
  }
  return scalar(value);
}

}  // namespace json
}  // namespace sorune

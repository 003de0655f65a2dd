// report_html: writes a result page for an appointment list (with an
// optional shift schedule), or the unreadable-file page, as the pipeline
// would write it.
//
//   report_html LIST [SHIFT] OUT.html
//   report_html --error FILE_NAME DETAIL_FILE OUT.html [INBOX]
//   report_html --results RESULTS.json OUT.html
//
// Exit status 0 on success, 1 when reading, checking or writing fails (one
// line on standard error says why and names the file), 2 for wrong arguments
// or an OUT.html that would replace an input or a file that is not HTML.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "check/patrol.h"
#include "common/error.h"
#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "import/load_records.h"
#include "import/parse_shift.h"
#include "report/error_page.h"
#include "model/json_input.h"
#include "report/page_file.h"
#include "report/results_page.h"
#include "report/report_html.h"
#include "report/settings_notice.h"
#include "report/unknown_chairs.h"
#include "platform/entry_point.h"
#include "platform/path_text.h"
#include "platform/sorune_paths.h"
#include "settings/live_settings.h"
#include "shell/command_line.h"

namespace sorune {
namespace {

std::string read_text(const std::string& path) {
  std::string data = files::read_all(path);
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  return text::sanitize_utf8(data);
}

// The clinic's choice among several import configurations, where the
// watcher keeps it: import_config of the state file ".watch_state.json" in
// the data folder, read as the watcher reads it (plain UTF-8, an object). A
// state file that is missing or damaged chooses nothing.
std::optional<std::string> chosen_import_config() {
  try {
    const std::string bytes = files::read_all(files::join(data_dir(), ".watch_state.json"));
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return std::nullopt;
    const Json state = json::parse(bytes);
    if (state.is_object() && state.contains("import_config") && state["import_config"].is_string()) {
      return state["import_config"].get<std::string>();
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Reads an appointment list as the pipeline does (PDF, or CSV/Excel through
// the chosen import configuration); JSON lists serve the page tests. A list
// of nothing is a wrong file or configuration, not a clean book.
LoadedRecords read_list(const std::string& path) {
  if (files::extension_lower(path) == ".json") {
    LoadedRecords list{records_from_json(read_text(path)), files::file_name(path)};
    if (list.recs.empty()) throw ReadError(std::string(NO_RECORDS_MESSAGE));
    return list;
  }
  LoadedRecords list = load_records(path, chosen_import_config());
  if (!list.failure) return list;
  try {
    throw ReadError(failure_message(*list.failure));
  } catch (...) {
    if (list.config.empty()) throw;
    // Named as in the pipeline's trace: the configuration used, and why.
    rethrow_with_context("取り込み設定: " + list.config + (list.reason.empty() ? "" : "（" + list.reason + "）"));
  }
}

// Reads a shift schedule by its extension: where the shift reader plugs in.
ShiftSchedule read_shift(const std::string& path) {
  if (files::extension_lower(path) == ".json") return shift_from_json(read_text(path));
  return parse_shift(path);
}

const Command kReportHtml{
    "report_html",
    "使い方: report_html 予約一覧 [シフト表] 出力.html\n"
    "        report_html --error ファイル名 詳細ファイル 出力.html [移動先フォルダ]\n"
    "        report_html --results 一覧のデータ.json 出力.html\n"
    "予約一覧（PDF・CSV・Excel・JSON）をチェックした結果のページを書き出します。\n"
    "--error では、読み取れなかったファイルの案内ページを書き出します。\n"
    "--results では、結果の一覧のデータ（.results_index.json）から結果の一覧のページを書き出します。\n",
    2, 5, {"--error", "--results"}};

const OutputKind kPage{"HTML", {".html", ".htm"}};

int run(const std::vector<std::string>& args) {
  if (args[0] == "--results") {
    if (args.size() != 3) throw UsageError(args.size() < 3 ? "引数が足りません。" : "引数が多すぎます。");
    const CommandInput data{"結果の一覧のデータ", args[1]};
    check_output(args[2], kPage, {data});
    const Json doc = read_input(data, [](const std::string& path) { return json::parse(read_text(path)); });
    write_page(args[2], results_index_html(results_from_json(doc)));
    return kExitOk;
  }
  if (args[0] == "--error") {
    if (args.size() < 4) throw UsageError("引数が足りません。");
    const CommandInput detail{"詳細ファイル", args[2]};
    check_output(args[3], kPage, {detail});
    std::string text = read_input(detail, read_text);
    // A trace given as text: the page cannot tell its cause, and shows the
    // causes met most often.
    ReadFailure failure;
    failure.trace = std::move(text);
    write_page(args[3], render_error_html(args[1], failure, args.size() == 5 ? args[4] : ""));
    return kExitOk;
  }
  if (args.size() > 3) throw UsageError("引数が多すぎます。");
  const CommandInput list_input{"予約一覧", args[0]};
  std::optional<CommandInput> shift_input;
  if (args.size() == 3) shift_input = CommandInput{"シフト表", args[1]};
  std::vector<CommandInput> inputs{list_input};
  if (shift_input) inputs.push_back(*shift_input);
  check_output(args.back(), kPage, inputs);

  const LoadedRecords list = read_input(list_input, read_list);
  std::optional<ShiftSchedule> shift;
  std::string shift_name;
  if (shift_input) {
    shift_name = files::file_name(shift_input->path);
    shift = read_input(*shift_input, read_shift);
  }
  // The clinic's settings as the watcher would use them: a file that
  // cannot be used gives the defaults and a notice on top of the page.
  const LiveSettings live;
  PatrolResult result = patrol(list.recs, shift ? &*shift : nullptr, &live.settings());
  const std::string out_dir = files::from_path(files::to_path(args.back()).parent_path());
  const std::string page_dir = out_dir.empty() ? "." : out_dir;
  const std::string html = render_html(list.recs, result.issues, result.infos, shift ? &*shift : nullptr,
                                       &result.stats, list.source, shift_name, false, &live.settings(), list.config);
  const std::string settings_href = settings_screen_href(page_dir, data_dir());
  write_page(args.back(),
             with_settings_notice(with_unknown_chairs_notice(html, unknown_chairs(list.recs, live.settings()),
                                                             settings_href,
                                                             data_page_href(page_dir, data_dir(), IMPORT_SCREEN_PAGE)),
                                  live, settings_href));
  return kExitOk;
}

}  // namespace
}  // namespace sorune

namespace {
int run_program(const std::vector<std::string>& argv) { return sorune::run_command(sorune::kReportHtml, argv, sorune::run); }
}  // namespace

SORUNE_ENTRY_POINT(run_program)

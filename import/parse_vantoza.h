// The Vantoza appointment list ("予約一覧") as a PDF: a ruled table of one
// row per appointment, read from glyph positions and horizontal rules alone.
// parse_pdf cuts the pages into rows of column texts; clean turns those rows
// into AppointmentRecords.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_page.h"
#include "model/record.h"

namespace sorune {

// One printed column: its name and its right bound in points from the left
// edge of the page. A column takes everything right of the previous bound up
// to and including its own.
struct ListColumn {
  std::string_view name;
  double right;
};

inline constexpr std::size_t kListColumnCount = 18;

// The eighteen columns of the printed list, left to right. The last bound is
// not the page width: the last column takes everything right of 560.
inline constexpr std::array<ListColumn, kListColumnCount> COLUMNS = {{
    {"予約日", 60},     {"予約時間", 116},  {"区分", 140},      {"患者No", 179},  {"氏名", 206.5},
    {"かな氏名", 234.5}, {"性別", 258},      {"年齢", 285},      {"メール", 338},  {"電話番号", 371.5},
    {"スタッフ", 400},  {"チェア", 425},    {"処置名", 455},    {"主訴", 480},    {"アポ指示日", 507},
    {"リコール月", 534}, {"特記事項", 560},  {"要注意", 9999},
}};

// One ruled band of one page: the text of every column ("" when nothing fell
// into it) and the page it lies on, counting from 1.
struct ListRow {
  std::array<std::string, kListColumnCount> texts;
  int page = 0;

  // By column name; an unknown name throws ValueError.
  std::string& operator[](std::string_view column);
  const std::string& operator[](std::string_view column) const;

  bool operator==(const ListRow&) const = default;
};

// The rows of every page of the PDF at `path`, pages in order and bands top
// to bottom; only bands whose 予約時間 holds a time range are kept. Reader
// failures pass through unchanged (ReadError / FileError); more than
// EXPORT_MAX_ROWS rows throw ReadError (import/export_limits.h). The file
// is released either way.
std::vector<ListRow> parse_pdf(std::string_view path);

// The rows of an appointment-list PDF, and whether the list's table is there
// at all: a list of a week without appointments has its table and no row,
// while another document (a shift schedule) has none.
struct ListScan {
  std::vector<ListRow> rows;
  // Some page holds the list's ruled table: the band under its first rule
  // (to the second, or to the footer margin when there is none) names the
  // 予約日 and 予約時間 columns in their places, or a band of it holds an
  // appointment.
  bool table = false;
};

// parse_pdf with the table's presence; the same failures.
ListScan scan_pdf(std::string_view path);

namespace internal {

// Whether the band under the page's first rule (to the second rule, or to
// the footer margin) holds exactly the headings 予約日 and 予約時間 in
// their two columns (white space left out).
bool _has_list_heading(const PdfPage& page);

// The rows of one page (page_number counts from 1). Throws ReadError when a
// glyph inside a band does not map to exactly one character.
std::vector<ListRow> _page_rows(const PdfPage& page, int page_number);

}  // namespace internal

// One record per row, in order: times from the first range, dates carried
// forward across rows and pages, stray digits moved from the name to the
// patient number, half-width counseling chairs spelt out, and records whose
// time jumps back more than two hours under one date flagged 日付要確認.
std::vector<AppointmentRecord> clean(const std::vector<ListRow>& records);

}  // namespace sorune

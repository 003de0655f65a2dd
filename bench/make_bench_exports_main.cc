// make_bench_exports DIR: writes the exports that bench/oversized_exports.sh
// checks into DIR, and prints one line per file (name, rows, bytes):
//   four_months.csv     a four-month export of a nine-unit clinic (realistic)
//   list_300_pages.pdf  a four-month appointment-list PDF of 13,200 bookings
//   conflict_1mb.csv    1 MB of bookings on one day, overlapping on every unit
//   conflict_130k.xlsx  130,000 such bookings in a workbook of about 1 MB
//   plain_200mb.csv     200 MB of realistic rows, day after day for decades
//   rows_at_limit.csv   realistic rows up to the row limit of an export
//   crowded_days.csv    24 days of 2,000 bookings each, all overlapping
//   repeated_staff.csv  20 overlapping bookings naming one person 40,000 times each
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/clinic_exports.h"

namespace {

void write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("書き込めません: " + path);
}

void report(const std::string& path, long rows) {
  std::printf("%-20s %9ld rows %12ju bytes\n", std::filesystem::path(path).filename().c_str(), rows,
              static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir);
  int rows = 0;
  write(dir + "/four_months.csv", sorune::bench::four_month_csv(&rows));
  report(dir + "/four_months.csv", rows);
  sorune::bench::write_300_page_list(SORUNE_SOURCE_DIR "/tests/fixtures/sample_clinic/予約一覧_サンプル.json",
                                     dir + "/list_300_pages.pdf");
  report(dir + "/list_300_pages.pdf", 300 * 44);
  write(dir + "/conflict_1mb.csv", sorune::bench::one_day_conflict_csv(1u << 20, &rows));
  report(dir + "/conflict_1mb.csv", rows);
  write(dir + "/conflict_130k.xlsx", sorune::bench::one_day_conflict_xlsx(130000));
  report(dir + "/conflict_130k.xlsx", 130000);
  long long_rows = 0;
  sorune::bench::write_long_csv(dir + "/plain_200mb.csv", 200u << 20, 1L << 30, &long_rows);
  report(dir + "/plain_200mb.csv", long_rows);
  // The most lines an export may have: 50,000.
  sorune::bench::write_long_csv(dir + "/rows_at_limit.csv", 1u << 30, 50000, &long_rows);
  report(dir + "/rows_at_limit.csv", long_rows);
  write(dir + "/crowded_days.csv", sorune::bench::crowded_days_csv(24, 2000));
  report(dir + "/crowded_days.csv", 24 * 2000);
  write(dir + "/repeated_staff.csv", sorune::bench::repeated_staff_csv(20, 40000));
  report(dir + "/repeated_staff.csv", 20);
  return 0;
}

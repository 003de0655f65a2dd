/*
 * Opens a workbook held in memory through libzip and streams single entries out of it, refusing
 * oversized input as early as it can be recognised. The constructor bounds the entry count twice,
 * first by scanning the raw bytes and then by asking libzip. Later, read finds an entry, checks
 * its declared sizes, and inflates it piece by piece into the caller's sink. The running total of
 * inflated bytes is shared by all reads of one archive.
 */
#include "workbook/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/error.h"
#include "common/safe_text.h"
#include "workbook/little_endian.h"

namespace sorune {
namespace {


// The largest entry count any end-of-central-directory record in the file
// declares. libzip allocates its entry table from that count before it
// checks anything else, so it is bounded here first; every candidate record
// in the tail counts, since libzip may pick any consistent one.
std::uint64_t declared_entries(std::string_view b) {
  constexpr std::size_t kEocd = 22;
  // Also keeps the unsigned subtractions below from wrapping.
  if (b.size() < kEocd) return 0;
  // The record has 22 bytes and may be followed by a comment of up to 65535. In a file of 100000
  // bytes the scan therefore runs from offset 99978 down to 34443.
  std::size_t lowest = b.size() > kEocd + 65535 ? b.size() - kEocd - 65535 : 0;
  std::uint64_t most = 0;
  for (std::size_t at = b.size() - kEocd + 1; at-- > lowest;) {
    if (le32(b, at) != 0x06054b50) continue;
    // The record holds two counts, entries on this disk and entries in total; the larger one is
    // taken, so neither can understate the other.
    std::uint64_t n = std::max(le16(b, at + 8), le16(b, at + 10));
    // A zip64 record, found through its locator just before this record.
    if (at >= 20 && le32(b, at - 20) == 0x07064b50) {
      std::uint64_t off = le64(b, at - 20 + 8);
      // The offset comes from the file and can be any 64-bit value. Comparing it with size - 56
      // avoids the wrap that off + 56 could suffer.
      if (b.size() >= 56 && off <= b.size() - 56 && le32(b, off) == 0x06064b50) {
        n = std::max({n, le64(b, off + 24), le64(b, off + 32)});
      }
    }
    most = std::max(most, n);
  }
  return most;
}

std::string mb(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

[[noreturn]] void fail_part(std::string_view name, const std::string& what) {
  throw ReadError("ブックの中の " + safe_text::quote(name) + " " + what);
}

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

ZipArchive::ZipArchive(std::string bytes) : bytes_(std::move(bytes)) {
  std::uint64_t declared = declared_entries(bytes_);
  if (declared > ZIP_MAX_ENTRIES) {
    throw ReadError("ブックの中の部品が多すぎます（" + std::to_string(declared) + " 個、上限 " +
                    std::to_string(ZIP_MAX_ENTRIES) + " 個）。壊れたファイルか、不正なファイルです。");
  }
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays owned by bytes_.
  zip_source_t* src = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  if (src != nullptr) {
    zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
    // libzip takes over the source only when opening succeeds, so after a failure it must be freed
    // here.
    if (zip_ == nullptr) zip_source_free(src);
  }
  if (zip_ == nullptr) {
    // Copied before zip_error_fini, which may release the message's storage.
    std::string detail = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ReadError("Excel ブック（.xlsx）として開けません。壊れているか、別の形式のファイルです（" +
                    safe_text::quote(detail) + "）。");
  }
  zip_error_fini(&error);
  zip_int64_t n = zip_get_num_entries(zip_, 0);
  if (n < 0 || static_cast<std::uint64_t>(n) > ZIP_MAX_ENTRIES) {
    // The destructor does not run when a constructor throws, so the archive is released here.
    zip_discard(zip_);
    zip_ = nullptr;
    throw ReadError("ブックの中の部品が多すぎます（上限 " + std::to_string(ZIP_MAX_ENTRIES) +
                    " 個）。壊れたファイルか、不正なファイルです。");
  }
}

ZipArchive::~ZipArchive() {
  if (zip_ != nullptr) zip_discard(zip_);
}

std::int64_t ZipArchive::locate(std::string_view name) const {
  std::string n(name);
  zip_int64_t idx = zip_name_locate(zip_, n.c_str(), 0);
  if (idx < 0) idx = zip_name_locate(zip_, n.c_str(), ZIP_FL_NOCASE);
  return idx;
}

bool ZipArchive::has(std::string_view name) const { return locate(name) >= 0; }

void ZipArchive::read(std::string_view name, const std::function<void(std::string_view)>& sink) {
  zip_int64_t idx = locate(name);
  if (idx < 0) throw ReadError("ブックの中に必要な部品 " + safe_text::quote(name) + " がありません。");
  zip_stat_t st;
  zip_stat_init(&st);
  // Without both valid bits the size fields mean nothing, and the limits below depend on them.
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(idx), 0, &st) != 0 ||
      !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
    fail_part(name, "の情報が読めません。ファイルが壊れています。");
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    throw ReadError("このブックはパスワードで保護されているため読み取れません。");
  }
  // Declared sizes are checked before a single byte is inflated.
  if (st.size > ZIP_MAX_ENTRY_BYTES) {
    fail_part(name, "が大きすぎます（" + mb(st.size) + "、上限 " + mb(ZIP_MAX_ENTRY_BYTES) + "）。");
  }
  // Bytes count again when a part is read again. After 180 MB, a part of 130 MB is refused, as 310
  // exceeds 300.
  if (total_read_ + st.size > ZIP_MAX_TOTAL_BYTES) {
    throw ReadError("ブックの中身が大きすぎます（展開すると " + mb(ZIP_MAX_TOTAL_BYTES) + " を超えます）。");
  }
  // The division drops the remainder, and max avoids dividing by zero. A part of 5 MiB packed into
  // 40 KiB gives 128 and is refused; one of 3 MiB is under the floor and is not tested.
  if (st.size > ZIP_RATIO_FLOOR && st.size / std::max<std::uint64_t>(st.comp_size, 1) > ZIP_MAX_RATIO) {
    fail_part(name, "の圧縮率が異常です。壊れたファイルか、不正なファイル（zip 爆弾）です。");
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip_, static_cast<zip_uint64_t>(idx), 0));
  if (!file) {
    zip_error_t* e = zip_get_error(zip_);
    fail_part(name, std::string("を開けません（") + zip_error_strerror(e) + "）。");
  }
  std::vector<char> buf(256 * 1024);
  std::uint64_t got = 0;
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buf.data(), buf.size());
    // libzip reports a checksum mismatch at the end of the data, so the sink may already have
    // received chunks of a part that then fails.
    if (n < 0) {
      fail_part(name, std::string("が壊れています（") + zip_error_strerror(zip_file_get_error(file.get())) +
                          "）。");
    }
    if (n == 0) break;
    got += static_cast<std::uint64_t>(n);
    // The declared size bounds what inflating may produce: a part that
    // keeps going past it is a bomb in disguise.
    if (got > st.size) {
      fail_part(name, "が記録された大きさを超えて展開されます。壊れたファイルか、不正なファイル（zip 爆弾）です。");
    }
    total_read_ += static_cast<std::uint64_t>(n);
    sink(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace sorune

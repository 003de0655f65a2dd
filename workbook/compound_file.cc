/*
 * Extracts one named stream from a compound file held in memory. The constructor checks the header
 * and joins the FAT into one table; stream() then follows sector chains through that table, first
 * for the directory and then for the data. Small streams take a second route, through a mini FAT
 * and a mini stream that are themselves stored as ordinary chains. A broken rule ends in a
 * ReadError thrown by damaged().
 */
#include "workbook/compound_file.h"

#include <cstdint>
#include <vector>

#include "common/error.h"
#include "workbook/little_endian.h"

namespace sorune {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA;  // larger values are markers

[[noreturn]] void damaged(const char* what) {
  throw ReadError(std::string("Excel ブック（.xls）が壊れているため読み取れません（") + what + "）。");
}


class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {
    // The fixed header reads of this class end by byte 512, the last FAT slot at 0x4C + 4 * 108
    // included, so this one check covers them.
    if (file_.size() < 512) damaged("ヘッダーが短すぎます");
    unsigned shift = le16(file_, 0x1E);
    if (shift != 9 && shift != 12) damaged("セクターの大きさが不正です");
    sector_ = std::size_t{1} << shift;
    unsigned mini_shift = le16(file_, 0x20);
    if (mini_shift != 6) damaged("ミニセクターの大きさが不正です");
    mini_sector_ = 64;
    mini_cutoff_ = le32(file_, 0x38);
    // The header fills the first sector; after it come whole sectors, of
    // which the last may be cut short.
    if (file_.size() < sector_) damaged("ヘッダーが短すぎます");
    // Rounds up so that a cut last sector still counts: 1212 bytes with 512-byte sectors give 2.
    // The check above keeps the subtraction from wrapping.
    sector_count_ = (file_.size() - sector_ + sector_ - 1) / sector_;
    load_fat();
  }

  // Scans the directory in stored order, 128 bytes an entry. The root entry comes first and must
  // be taken in before any match, because its start and size locate the mini stream.
  std::optional<std::string> stream(std::string_view name) {
    std::string dir = chain(le32(file_, 0x30), fat_, false);
    std::optional<std::string> root_data;
    for (std::size_t at = 0; at + 128 <= dir.size(); at += 128) {
      std::string_view e(dir.data() + at, 128);
      unsigned type = static_cast<unsigned char>(e[66]);
      std::uint64_t size = le32(e, 120);
      if (sector_ == 4096) size |= static_cast<std::uint64_t>(le32(e, 124)) << 32;
      std::uint32_t start = le32(e, 116);
      if (at == 0) {
        if (type != 5) damaged("ルート項目がありません");
        root_start_ = start;
        root_size_ = size;
        continue;
      }
      if (type != 2 || !same_name(e, name)) continue;
      if (size > file_.size()) damaged("ストリームの大きさが不正です");
      std::string data;
      // Below the cutoff, `start` counts mini sectors and must be looked up in the mini FAT, not
      // in the FAT.
      if (size < mini_cutoff_) {
        data = mini_stream_data(start, size);
      } else {
        data = chain(start, fat_, false);
      }
      if (data.size() < size) damaged("ストリームが途中で切れています");
      // A chain yields whole sectors: 5000 bytes arrive as ten sectors of 512, 5120 bytes, and are
      // cut back here.
      data.resize(static_cast<std::size_t>(size));
      return data;
    }
    return std::nullopt;
  }

 private:
  static bool same_name(std::string_view e, std::string_view name) {
    // The length is in bytes and includes the terminating zero: "Workbook" has 18. The limit of 64
    // keeps the comparison inside the entry's name field.
    std::size_t len = le16(e, 64);
    if (len < 2 || len > 64 || len % 2 != 0) return false;
    std::size_t chars = len / 2 - 1;  // without the terminating zero
    if (chars != name.size()) return false;
    for (std::size_t i = 0; i < chars; ++i) {
      std::uint16_t c = le16(e, 2 * i);
      auto lower = [](unsigned v) { return v >= 'A' && v <= 'Z' ? v + 32 : v; };
      if (lower(c) != lower(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  }

  std::string_view sector(std::uint32_t index) const {
    if (index >= sector_count_) damaged("ファイルの外を指すセクターがあります");
    // The header takes the place of one sector, so sector 0 starts at byte sector_.
    std::size_t at = (static_cast<std::size_t>(index) + 1) * sector_;
    return file_.substr(at, sector_);  // the last one may be short
  }

  void load_fat() {
    // The FAT's own sectors: 109 in the header, then the DIFAT chain.
    std::vector<std::uint32_t> fat_sectors;
    std::uint32_t fat_count = le32(file_, 0x2C);
    if (fat_count > sector_count_) damaged("FAT の数が不正です");
    for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(le32(file_, 0x4C + 4 * i));
    }
    std::uint32_t difat = le32(file_, 0x44);
    std::size_t steps = 0;
    while (fat_sectors.size() < fat_count && difat <= kMaxRegular) {
      if (++steps > sector_count_) damaged("DIFAT が循環しています");
      std::string_view s = sector(difat);
      if (s.size() < sector_) damaged("DIFAT が途中で切れています");
      // The last number in a DIFAT sector is the next DIFAT sector, so 512 bytes give 127 FAT
      // sectors, not 128.
      for (std::size_t i = 0; i + 1 < sector_ / 4 && fat_sectors.size() < fat_count; ++i) {
        fat_sectors.push_back(le32(s, 4 * i));
      }
      difat = le32(s, sector_ - 4);
    }
    for (std::uint32_t fs : fat_sectors) {
      std::string_view s = sector(fs);
      // The order of the FAT sectors must be kept: entry i of the joined table names the sector
      // that follows sector i.
      for (std::size_t i = 0; i + 4 <= s.size(); i += 4) fat_.push_back(le32(s, i));
    }
  }

  // The bytes of a chain of (mini) sectors, each sector visited once.
  std::string chain(std::uint32_t start, const std::vector<std::uint32_t>& table, bool mini) {
    std::string out;
    std::vector<bool> seen(table.size(), false);
    for (std::uint32_t s = start; s != kEndOfChain;) {
      // Has to precede the uses of seen[s] and table[s], which do not check their index.
      if (s > kMaxRegular || s >= table.size()) damaged("セクターの連鎖が不正です");
      if (seen[s]) damaged("セクターの連鎖が循環しています");
      seen[s] = true;
      if (mini) {
        std::size_t at = static_cast<std::size_t>(s) * mini_sector_;
        if (at + mini_sector_ > ministream_.size()) damaged("ミニストリームの外を指しています");
        out.append(ministream_, at, mini_sector_);
      } else {
        out.append(sector(s));
      }
      s = table[s];
    }
    return out;
  }

  std::string mini_stream_data(std::uint32_t start, std::uint64_t size) {
    // An empty stream is answered before its start is followed, so that start is not checked.
    if (size == 0) return {};
    if (minifat_.empty()) {
      std::string raw = chain(le32(file_, 0x3C), fat_, false);
      for (std::size_t i = 0; i + 4 <= raw.size(); i += 4) minifat_.push_back(le32(raw, i));
      ministream_ = chain(root_start_, fat_, false);
      // Cuts the padding after the root's size, so a mini sector lying there is refused as outside
      // the stream.
      if (root_size_ < ministream_.size()) ministream_.resize(static_cast<std::size_t>(root_size_));
    }
    return chain(start, minifat_, true);
  }

  // Only a view: the caller's bytes must outlive this object.
  std::string_view file_;
  std::size_t sector_ = 512;
  std::size_t mini_sector_ = 64;
  std::uint64_t mini_cutoff_ = 4096;
  std::size_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> minifat_;
  std::string ministream_;
  std::uint32_t root_start_ = kEndOfChain;
  std::uint64_t root_size_ = 0;
};

}  // namespace

bool is_compound_file(std::string_view file) {
  static constexpr char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  return file.size() >= 8 && file.substr(0, 8) == std::string_view(kMagic, 8);
}

// Each call builds its own reader and reads the FAT again. The result is a copy that does not
// depend on `file`.
std::optional<std::string> compound_stream(std::string_view file, std::string_view name) {
  if (!is_compound_file(file)) return std::nullopt;
  return CompoundFile(file).stream(name);
}

}  // namespace sorune

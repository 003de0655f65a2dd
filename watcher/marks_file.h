// The marks file 「確認済み.json」 in the data folder: the findings the staff
// marked as 確認済み on a result page (the page's script writes it), read by
// every check before its page is made. Its form, fixed:
//   {"version": 1, "marks": [{"key": "<16 hex>", "day": "<予約日 text>",
//     "reason": "<as typed, may be empty>", "at": "YYYY-MM-DD"}, ...]}
// Members beyond these are let be. No patient's name: a finding is known by
// its key (finding_key).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/review.h"

namespace sorune {

inline constexpr std::string_view MARKS_FILE_NAME = "確認済み.json";
// The largest marks file read: thousands of marks.
inline constexpr std::uintmax_t MARKS_MAX_BYTES = 1u << 20;

// The marks of a file, or why it cannot be used (then no marks).
struct MarksRead {
  std::vector<Mark> marks;
  std::string problem;  // plain Japanese, empty when the file could be used
  bool operator==(const MarksRead&) const = default;
};

// The marks of the file's text. Anything else than the form above (not
// JSON, another version, marks that are no list, a mark with a key that is
// not 16 hex digits or a date that is not YYYY-MM-DD) gives a problem and no
// marks: a file only partly understood is not half used. A byte-order mark
// in front is let be. Never throws.
MarksRead parse_marks(std::string_view bytes);

// The marks of the file at `path`: none without a problem when there is no
// file; a problem when something else than a regular file stands there (a
// folder, a FIFO), when it is larger than MARKS_MAX_BYTES or cannot be read,
// or as parse_marks says. Never throws, never blocks on a FIFO.
MarksRead read_marks(const std::string& path);

}  // namespace sorune

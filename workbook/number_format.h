// What a cell's number format says about its number: a plain number, a date
// or time of day, or an elapsed time. Workbooks store dates and times as
// serial numbers; only the format tells them apart.
#pragma once

#include <string_view>

namespace sorune {

enum class FormatKind { Number, DateTime, Duration };

// The kind of a built-in format id (14-22, 45-47 and the Japanese-locale ids
// 27-36 and 50-58 are dates and times; 46, [h]:mm:ss, is elapsed time).
FormatKind builtin_format_kind(int id);

// The kind of a format code, judged on its first section: a date when,
// outside quoted text, escapes, fill and padding characters and bracketed
// parts, it holds y, m, d, h, s or an era code g/e (not the e of 0.00E+00);
// elapsed time when it holds [h], [m] or [s].
FormatKind format_code_kind(std::string_view code);

}  // namespace sorune

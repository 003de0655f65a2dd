// The result page on paper: the rules of an A4 print that keep each card
// on one page, read in black and white, and show the period and the clinic
// in the header of the first page.
#pragma once

#include <string_view>

namespace sorune {

// The print rules of the result page's style sheet (one @media print block).
extern const std::string_view PRINT_CSS;

}  // namespace sorune

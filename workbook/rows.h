// Rows of cell texts: the one shape a parsed CSV file and a read workbook
// sheet share, so the importers above them treat both kinds of file alike.
#pragma once

#include <string>
#include <vector>

namespace sorune {

// One row: its cell texts in column order, the first column first.
using Row = std::vector<std::string>;
// Rows in file (or sheet) order.
using Rows = std::vector<Row>;

}  // namespace sorune

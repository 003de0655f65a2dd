// Finding ruled tables on a PDF page from its drawn lines alone: pure
// geometry over the page's edges and glyphs, no PDF library involved.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_page.h"

namespace sorune {

// A cell's text (its lines joined by "\n"; "" for an empty cell), or absent
// where a merged cell covers the position.
using PdfTableCell = std::optional<std::string>;
using PdfTableRow = std::vector<PdfTableCell>;
// Rows top to bottom, each with one entry per column of the table. A merged
// cell shows in its first row and column only.
using PdfTable = std::vector<PdfTableRow>;

// The tables formed by the ruling edges, ordered by their top, then their
// left edge; a lone cell is no table. Cell texts come from the glyphs whose
// centre lies inside the cell. Throws ReadError when the edges are too many
// or too tangled to search in reasonable time.
std::vector<PdfTable> find_tables(const std::vector<PdfEdge>& edges,
                                  const std::vector<PdfGlyph>& glyphs);

}  // namespace sorune

// Tables from ruling lines, in the way that has proven itself on real
// printed forms:
// 1. ruling lines: the horizontal and vertical edges at least 1 pt long,
//    snapped (positions within 3 pt of the previous one, chained, move to
//    their cluster's mean), joined (pieces on one line with gaps of at most
//    3 pt become one), and kept when at least 3 pt long;
// 2. vertices: where a vertical and a horizontal line cross or come within
//    3 pt of crossing;
// 3. cells: from each vertex as top-left corner, the nearest vertex below and
//    to the right that closes a rectangle along the lines;
// 4. tables: cells that share corners, transitively; rows by cell top,
//    columns by cell left edge, a position without a cell of its own absent.

#include "pdf/table_finder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "common/error.h"

namespace sorune {
namespace {

constexpr double kMinPieceLength = 1.0;
constexpr double kSnapTolerance = 3.0;
constexpr double kJoinTolerance = 3.0;
constexpr double kMinRulingLength = 3.0;
constexpr double kIntersectionTolerance = 3.0;

// Limits that keep a malformed page (thousands of tiny strokes) from taking
// minutes; real forms stay far below them.
constexpr std::size_t kMaxRulings = 20000;
constexpr std::size_t kMaxVertices = 200000;
constexpr std::size_t kMaxCellTries = 20000000;

const char* const kTooComplex = "表の罫線が多すぎるか複雑すぎるため、表を読み取れません";

// A ruling line: at `pos` (the y of a horizontal line, the x of a vertical
// one), running from `start` to `end` along the line.
struct Ruling {
  double pos = 0, start = 0, end = 0;
};

std::vector<Ruling> rulings(const std::vector<PdfEdge>& edges, bool horizontal) {
  std::vector<Ruling> lines;
  for (const PdfEdge& e : edges) {
    if (e.horizontal != horizontal) continue;
    Ruling r = horizontal ? Ruling{e.top, e.x0, e.x1} : Ruling{e.x0, e.top, e.bottom};
    if (std::isfinite(r.pos) && std::isfinite(r.start) && std::isfinite(r.end) &&
        r.end - r.start >= kMinPieceLength)
      lines.push_back(r);
  }
  // Snap: chains of positions each within the tolerance of the previous one
  // move to the chain's mean, so a grid drawn with slightly uneven strokes
  // lines up exactly.
  std::sort(lines.begin(), lines.end(), [](const Ruling& a, const Ruling& b) { return a.pos < b.pos; });
  for (std::size_t begin = 0; begin < lines.size();) {
    std::size_t end = begin + 1;
    while (end < lines.size() && lines[end].pos <= lines[end - 1].pos + kSnapTolerance) ++end;
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += lines[i].pos;
    const double mean = sum / static_cast<double>(end - begin);
    for (std::size_t i = begin; i < end; ++i) lines[i].pos = mean;
    begin = end;
  }
  // Join: pieces of one line with small gaps become one line.
  std::sort(lines.begin(), lines.end(), [](const Ruling& a, const Ruling& b) {
    return a.pos != b.pos ? a.pos < b.pos : a.start < b.start;
  });
  std::vector<Ruling> joined;
  for (const Ruling& r : lines) {
    if (!joined.empty() && joined.back().pos == r.pos && r.start <= joined.back().end + kJoinTolerance)
      joined.back().end = std::max(joined.back().end, r.end);
    else
      joined.push_back(r);
  }
  std::erase_if(joined, [](const Ruling& r) { return r.end - r.start < kMinRulingLength; });
  return joined;
}

// A point where lines meet, with the lines through it (indices into the
// vertical and the horizontal line lists).
struct Vertex {
  double x = 0, y = 0;
  std::vector<int> verticals;
  std::vector<int> horizontals;
};

bool share(const std::vector<int>& a, const std::vector<int>& b) {
  for (int i : a)
    for (int j : b)
      if (i == j) return true;
  return false;
}

struct Cell {
  double x0 = 0, top = 0, x1 = 0, bottom = 0;
};

class CellFinder {
 public:
  CellFinder(const std::vector<Ruling>& verticals, const std::vector<Ruling>& horizontals)
      : verticals_(verticals), horizontals_(horizontals) {
    find_vertices();
  }

  std::vector<Cell> cells() {
    std::vector<Cell> out;
    for (std::size_t k = 0; k < order_.size(); ++k)
      if (auto cell = cell_at(k)) out.push_back(*cell);
    return out;
  }

 private:
  void find_vertices() {
    // Horizontal lines are sorted by position: each vertical line looks only
    // at those within its vertical reach.
    std::map<std::pair<double, double>, int> index;
    for (std::size_t vi = 0; vi < verticals_.size(); ++vi) {
      const Ruling& v = verticals_[vi];
      auto first = std::lower_bound(horizontals_.begin(), horizontals_.end(), v.start - kIntersectionTolerance,
                                    [](const Ruling& h, double y) { return h.pos < y; });
      for (auto it = first; it != horizontals_.end() && it->pos <= v.end + kIntersectionTolerance; ++it) {
        if (v.pos < it->start - kIntersectionTolerance || v.pos > it->end + kIntersectionTolerance) continue;
        auto [slot, added] = index.try_emplace({v.pos, it->pos}, static_cast<int>(vertices_.size()));
        if (added) {
          if (vertices_.size() >= kMaxVertices) throw ReadError(kTooComplex);
          vertices_.push_back({v.pos, it->pos, {}, {}});
        }
        Vertex& vx = vertices_[static_cast<std::size_t>(slot->second)];
        vx.verticals.push_back(static_cast<int>(vi));
        vx.horizontals.push_back(static_cast<int>(it - horizontals_.begin()));
      }
    }
    index_ = std::move(index);
    // Vertices by x, then y: the vertices below one follow it directly.
    for (const auto& [key, id] : index_) order_.push_back(id);
    for (int id : order_) rows_[vertices_[static_cast<std::size_t>(id)].y].push_back(id);
  }

  const Vertex* vertex_at(double x, double y) const {
    auto it = index_.find({x, y});
    return it == index_.end() ? nullptr : &vertices_[static_cast<std::size_t>(it->second)];
  }

  // The smallest cell with its top-left corner at the k-th vertex: the
  // nearest vertex below on a shared vertical line, then the nearest to the
  // right on a shared horizontal line, whose bottom-right corner is joined
  // to both by lines.
  std::optional<Cell> cell_at(std::size_t k) {
    const Vertex& corner = vertices_[static_cast<std::size_t>(order_[k])];
    double reach_down = -1e300, reach_right = -1e300;
    for (int v : corner.verticals) reach_down = std::max(reach_down, verticals_[v].end + kIntersectionTolerance);
    for (int h : corner.horizontals) reach_right = std::max(reach_right, horizontals_[h].end + kIntersectionTolerance);
    const std::vector<int>& row = rows_[corner.y];
    const auto right_begin = std::upper_bound(row.begin(), row.end(), corner.x, [this](double x, int id) {
      return x < vertices_[static_cast<std::size_t>(id)].x;
    });
    // Nothing to the right within reach: no cell, whatever lies below.
    if (right_begin == row.end() || vertices_[static_cast<std::size_t>(*right_begin)].x > reach_right)
      return std::nullopt;

    for (std::size_t b = k + 1; b < order_.size(); ++b) {
      if (++tries_ > kMaxCellTries) throw ReadError(kTooComplex);
      const Vertex& below = vertices_[static_cast<std::size_t>(order_[b])];
      if (below.x != corner.x || below.y > reach_down) break;
      if (!share(corner.verticals, below.verticals)) continue;
      for (auto r = right_begin; r != row.end(); ++r) {
        if (++tries_ > kMaxCellTries) throw ReadError(kTooComplex);
        const Vertex& right = vertices_[static_cast<std::size_t>(*r)];
        if (right.x > reach_right) break;
        if (!share(corner.horizontals, right.horizontals)) continue;
        const Vertex* far = vertex_at(right.x, below.y);
        if (far && share(far->verticals, right.verticals) && share(far->horizontals, below.horizontals))
          return Cell{corner.x, corner.y, right.x, below.y};
      }
    }
    return std::nullopt;
  }

  const std::vector<Ruling>& verticals_;
  const std::vector<Ruling>& horizontals_;
  std::vector<Vertex> vertices_;
  std::map<std::pair<double, double>, int> index_;
  std::vector<int> order_;                   // vertex ids by (x, y)
  std::map<double, std::vector<int>> rows_;  // y -> vertex ids by x
  std::size_t tries_ = 0;
};

// Groups of cells that share a corner, directly or through other cells.
std::vector<std::vector<Cell>> group_cells(const std::vector<Cell>& cells) {
  std::vector<std::size_t> parent(cells.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::map<std::pair<double, double>, std::size_t> owner;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    for (auto corner : {std::pair{c.x0, c.top}, std::pair{c.x0, c.bottom}, std::pair{c.x1, c.top},
                        std::pair{c.x1, c.bottom}}) {
      auto [it, added] = owner.try_emplace(corner, i);
      if (!added) parent[root(i)] = root(it->second);
    }
  }
  std::map<std::size_t, std::vector<Cell>> groups;
  for (std::size_t i = 0; i < cells.size(); ++i) groups[root(i)].push_back(cells[i]);
  std::vector<std::vector<Cell>> out;
  for (auto& [id, group] : groups)
    if (group.size() > 1) out.push_back(std::move(group));
  auto top_left = [](const std::vector<Cell>& g) {
    std::pair<double, double> best{g[0].top, g[0].x0};
    for (const Cell& c : g) best = std::min(best, std::pair{c.top, c.x0});
    return best;
  };
  std::sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return top_left(a) < top_left(b); });
  return out;
}

double middle_y(const PdfGlyph& g) { return (g.top + g.bottom) / 2; }
double middle_x(const PdfGlyph& g) { return (g.x0 + g.x1) / 2; }

// The table of a cell group, with cell texts from the glyphs (sorted by
// their vertical middle).
PdfTable build_table(std::vector<Cell> cells, const std::vector<const PdfGlyph*>& by_middle) {
  std::sort(cells.begin(), cells.end(),
            [](const Cell& a, const Cell& b) { return a.top != b.top ? a.top < b.top : a.x0 < b.x0; });
  std::vector<double> columns;
  for (const Cell& c : cells) columns.push_back(c.x0);
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

  PdfTable table;
  for (std::size_t i = 0; i < cells.size();) {
    PdfTableRow row(columns.size());
    const double top = cells[i].top;
    std::size_t end = i;
    double bottom = cells[i].bottom;
    for (; end < cells.size() && cells[end].top == top; ++end) bottom = std::max(bottom, cells[end].bottom);
    // The glyphs of the whole row by their horizontal middle, so that each
    // cell finds its own by binary search rather than by looking at every
    // glyph of the row (a row of thousands of cells and glyphs). Each cell
    // then takes its glyphs in their order by vertical middle.
    auto first = std::lower_bound(by_middle.begin(), by_middle.end(), top,
                                  [](const PdfGlyph* g, double y) { return middle_y(*g) < y; });
    std::vector<std::pair<double, std::size_t>> by_x;
    for (auto it = first; it != by_middle.end() && middle_y(**it) < bottom; ++it)
      by_x.emplace_back(middle_x(**it), static_cast<std::size_t>(it - by_middle.begin()));
    std::sort(by_x.begin(), by_x.end());
    for (; i < end; ++i) {
      const Cell& c = cells[i];
      std::vector<std::size_t> order;
      for (auto it = std::lower_bound(by_x.begin(), by_x.end(), std::pair{c.x0, std::size_t{0}});
           it != by_x.end() && it->first < c.x1; ++it)
        if (middle_y(*by_middle[it->second]) < c.bottom) order.push_back(it->second);
      std::sort(order.begin(), order.end());
      std::vector<const PdfGlyph*> inside;
      inside.reserve(order.size());
      for (std::size_t k : order) inside.push_back(by_middle[k]);
      auto column = std::lower_bound(columns.begin(), columns.end(), c.x0) - columns.begin();
      row[static_cast<std::size_t>(column)] = reading_order_text(std::move(inside));
    }
    table.push_back(std::move(row));
  }
  return table;
}

}  // namespace

std::vector<PdfTable> find_tables(const std::vector<PdfEdge>& edges, const std::vector<PdfGlyph>& glyphs) {
  const std::vector<Ruling> verticals = rulings(edges, false);
  const std::vector<Ruling> horizontals = rulings(edges, true);
  if (verticals.empty() || horizontals.empty()) return {};
  if (verticals.size() + horizontals.size() > kMaxRulings) throw ReadError(kTooComplex);

  const std::vector<std::vector<Cell>> groups = group_cells(CellFinder(verticals, horizontals).cells());
  if (groups.empty()) return {};

  std::vector<const PdfGlyph*> by_middle;
  by_middle.reserve(glyphs.size());
  for (const PdfGlyph& g : glyphs)
    if (std::isfinite(middle_x(g)) && std::isfinite(middle_y(g))) by_middle.push_back(&g);
  std::stable_sort(by_middle.begin(), by_middle.end(),
                   [](const PdfGlyph* a, const PdfGlyph* b) { return middle_y(*a) < middle_y(*b); });

  std::vector<PdfTable> tables;
  for (const auto& group : groups) tables.push_back(build_table(group, by_middle));
  return tables;
}

}  // namespace sorune

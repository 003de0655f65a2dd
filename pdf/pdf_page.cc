// Reading PDF pages with MuPDF: each page is run once through a small device
// of ours that writes down the glyphs and the painted paths.
//
// MuPDF reports errors with setjmp/longjmp (fz_try/fz_catch). Two rules keep
// that apart from C++ exceptions:
// - every MuPDF call runs inside mupdf_call(), whose lambda only calls MuPDF
//   and assigns plain values (no object with a destructor lives in a frame a
//   longjmp could skip); a MuPDF error comes back as a message;
// - the device callbacks are called from C code: they catch every C++
//   exception, keep it in the collector and stop the run; page() rethrows it
//   afterwards. (MuPDF would swallow an error raised inside a callback and
//   hand back a silently empty page.)

#include "pdf/pdf_page.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/error.h"
#include "common/files.h"
#include "common/safe_text.h"
#include "common/text.h"

namespace sorune {
namespace {

// A page with more drawn pieces (path points, edges and segments) or glyphs
// than this is not a form or a list but something broken or generated (a
// small compressed stream can expand to millions); reading stops there.
constexpr std::size_t kMaxDrawnPieces = 200000;
constexpr std::size_t kMaxGlyphs = 500000;
// How far a piece may lean and still count as horizontal or vertical.
constexpr double kAxisTolerance = 0.01;
// A rectangle at most this thick and at least kRuleMinLength long is a rule.
constexpr double kRuleMaxThickness = 2.0;
constexpr double kRuleMinLength = 3.0;
// Glyph boxes hang below the baseline by the font's descent; a descent
// outside [0, kMaxDescent] em is nonsense from the font file and is replaced
// by the usual value for Japanese fonts.
constexpr double kMaxDescent = 0.5;
constexpr double kDefaultDescent = 0.12;
// Glyphs whose tops lie this close (chained) read as one line.
constexpr double kLineTolerance = 3.0;
// Two glyphs share a line when their baselines differ by less than this.
constexpr double kBaselineTolerance = 0.5;

// Runs `fn` under fz_try. `fn` must only call MuPDF and assign plain values.
// Returns MuPDF's message when it raised an error.
template <typename Fn>
std::optional<std::string> mupdf_call(fz_context* ctx, Fn&& fn) {
  bool failed = false;
  fz_try(ctx) { fn(); }
  fz_catch(ctx) { failed = true; }
  if (failed) return std::string(fz_caught_message(ctx));
  return std::nullopt;
}

// MuPDF prints its warnings and errors to stderr by default; ours are
// reported through ReadError instead.
void discard_message(void*, const char*) {}

// Whether the file ends with its "%%EOF" mark (readers look for it in the
// last 1024 bytes).
bool ends_with_eof_mark(const std::string& bytes) {
  const std::size_t from = bytes.size() > 1024 ? bytes.size() - 1024 : 0;
  return bytes.find("%%EOF", from) != std::string::npos;
}

// MuPDF's own English description, kept beside our Japanese sentence as the
// failure's library words: the staff read ours, the trace holds MuPDF's too.
std::string library_words(const std::optional<std::string>& mupdf_message) {
  if (!mupdf_message || mupdf_message->empty()) return "";
  return "（PDFライブラリの説明: " + safe_text::quote(*mupdf_message) + "）";
}

std::string page_failure(int index, const std::string& what) {
  return "PDFの" + std::to_string(index + 1) + "ページ目を読み取れません" + what;
}

// ---- Paths ----------------------------------------------------------------

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// One subpath in page coordinates; straight[i] tells whether the piece that
// ends at pts[i] is a line (true) or a curve (false); straight[0] is unused.
struct Subpath {
  std::vector<Point> pts;
  std::vector<bool> straight;
  bool closed = false;
  bool operator==(const Subpath&) const = default;
};

struct PathWalk {
  std::vector<Subpath> subpaths;
  fz_matrix ctm;
  std::size_t points = 0;
  bool too_many = false;
  std::exception_ptr error;
};

Point transform(fz_matrix m, float x, float y) {
  fz_point p = fz_transform_point_xy(x, y, m);
  return {p.x, p.y};
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Appends a piece ending at p; a piece after a closepath starts a new
// subpath at the closed one's start, as PDF drawing does.
void add_piece(PathWalk& w, Point p, bool straight) {
  if (++w.points > kMaxDrawnPieces) {
    w.too_many = true;
    return;
  }
  if (w.subpaths.empty()) {
    w.subpaths.push_back({{p}, {true}, false});
    return;
  }
  if (w.subpaths.back().closed) {
    Point start = w.subpaths.back().pts.front();
    w.subpaths.push_back({{start}, {true}, false});
  }
  Subpath& s = w.subpaths.back();
  s.pts.push_back(p);
  s.straight.push_back(straight);
}

// The walker callbacks are called by MuPDF: no exception may leave them.
template <typename Fn>
void walk_step(void* arg, Fn&& fn) {
  PathWalk& w = *static_cast<PathWalk*>(arg);
  if (w.error) return;
  try {
    fn(w);
  } catch (...) {
    w.error = std::current_exception();
  }
}

void walk_moveto(fz_context*, void* arg, float x, float y) {
  walk_step(arg, [&](PathWalk& w) {
    if (++w.points > kMaxDrawnPieces) {
      w.too_many = true;
      return;
    }
    w.subpaths.push_back({{transform(w.ctm, x, y)}, {true}, false});
  });
}

void walk_lineto(fz_context*, void* arg, float x, float y) {
  walk_step(arg, [&](PathWalk& w) { add_piece(w, transform(w.ctm, x, y), true); });
}

void walk_curveto(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
  walk_step(arg, [&](PathWalk& w) { add_piece(w, transform(w.ctm, x3, y3), false); });
}

void walk_closepath(fz_context*, void* arg) {
  walk_step(arg, [&](PathWalk& w) {
    if (!w.subpaths.empty()) w.subpaths.back().closed = true;
  });
}

bool near(double a, double b) { return std::fabs(a - b) <= kAxisTolerance; }

// The box of an axis-aligned rectangle subpath, if it is one: four straight
// sides, closed explicitly, by returning to its start, or by being filled.
std::optional<PdfSegment> rectangle_of(const Subpath& s, bool filled) {
  std::size_t n = s.pts.size();
  if (n == 5 && near(s.pts[4].x, s.pts[0].x) && near(s.pts[4].y, s.pts[0].y)) n = 4;
  else if (n != 4 || !(s.closed || filled)) return std::nullopt;
  for (std::size_t i = 1; i < s.pts.size(); ++i)
    if (!s.straight[i]) return std::nullopt;
  const Point* p = s.pts.data();
  bool turns_x_first = near(p[0].x, p[1].x) && near(p[1].y, p[2].y) &&
                       near(p[2].x, p[3].x) && near(p[3].y, p[0].y);
  bool turns_y_first = near(p[0].y, p[1].y) && near(p[1].x, p[2].x) &&
                       near(p[2].y, p[3].y) && near(p[3].x, p[0].x);
  if (!turns_x_first && !turns_y_first) return std::nullopt;
  PdfSegment box{p[0].x, p[0].x, p[0].y, p[0].y};
  for (std::size_t i = 1; i < 4; ++i) {
    box.x0 = std::min(box.x0, p[i].x);
    box.x1 = std::max(box.x1, p[i].x);
    box.top = std::min(box.top, p[i].y);
    box.bottom = std::max(box.bottom, p[i].y);
  }
  return box;
}

// A thin rectangle read as the rule it draws: its centre line.
std::optional<PdfSegment> rule_of(const PdfSegment& box) {
  double w = box.x1 - box.x0, h = box.bottom - box.top;
  double thickness = std::min(w, h), length = std::max(w, h);
  if (thickness > kRuleMaxThickness || length < kRuleMinLength || length <= thickness)
    return std::nullopt;
  if (w >= h) {
    double y = (box.top + box.bottom) / 2;
    return PdfSegment{box.x0, box.x1, y, y};
  }
  double x = (box.x0 + box.x1) / 2;
  return PdfSegment{x, x, box.top, box.bottom};
}

// ---- The collecting device -------------------------------------------------

// Everything a page run gathers. Lives on the C++ side; the device holds a
// pointer to it.
struct Collector {
  std::vector<PdfGlyph> glyphs;
  std::vector<double> baselines;  // per glyph, for the overrun clamp
  std::vector<bool> level;        // per glyph: unrotated, unskewed text
  std::vector<PdfSegment> segments;
  std::vector<PdfEdge> edges;

  // The same text or path painted twice in a row (fill, then stroke) is
  // one drawing, not two. Compared by content: MuPDF reuses the memory of
  // a dropped object, so equal pointers prove nothing.
  std::size_t last_text_begin = 0, last_text_end = 0;
  std::vector<Subpath> last_path;

  // A path filled or stroked with a pattern arrives as a clip path followed
  // by the pattern's tiles (or its shading); a clip path is held back until
  // it is clear which of the two it is. The tiles' own contents are pattern
  // cells, not drawings on the page.
  std::optional<std::vector<Subpath>> pending_clip;
  bool pending_clip_stroked = false;
  int tile_depth = 0;

  fz_cookie* cookie = nullptr;
  std::exception_ptr error;  // a C++ failure inside a callback
  std::optional<std::string> mupdf_error;
  bool too_many = false;

  // Drops the glyphs from `begin` on when they repeat the previous text
  // drawing exactly.
  void drop_repeated_text(std::size_t begin) {
    const std::size_t end = glyphs.size();
    const bool repeat = end - begin == last_text_end - last_text_begin && end > begin &&
                        std::equal(glyphs.begin() + begin, glyphs.end(), glyphs.begin() + last_text_begin,
                                   [](const PdfGlyph& a, const PdfGlyph& b) {
                                     return a.text == b.text && a.x0 == b.x0 && a.x1 == b.x1 &&
                                            a.top == b.top && a.bottom == b.bottom;
                                   });
    if (repeat) {
      glyphs.resize(begin);
      baselines.resize(begin);
      level.resize(begin);
    } else {
      last_text_begin = begin;
      last_text_end = end;
    }
  }

  bool stopped() const { return error || mupdf_error || too_many; }
  void stop() { cookie->abort = 1; }
  void count_pieces() {
    if (edges.size() + segments.size() > kMaxDrawnPieces || glyphs.size() > kMaxGlyphs) {
      too_many = true;
      stop();
    }
  }
};

struct CollectorDevice {
  fz_device super;
  Collector* collector;
};

Collector& collector_of(fz_device* dev) {
  return *reinterpret_cast<CollectorDevice*>(dev)->collector;
}

// Runs one callback's work: nothing inside a pattern cell, nothing after a
// failure, and no exception back into MuPDF.
template <typename Fn>
void handle(fz_device* dev, Fn&& fn) {
  Collector& c = collector_of(dev);
  if (c.stopped() || c.tile_depth > 0) return;
  try {
    fn(c);
  } catch (...) {
    c.error = std::current_exception();
    c.stop();
  }
}

// UTF-8 of a glyph's code point; MuPDF's U+FFFD (no mapping in the file)
// and invalid values give the empty text.
std::string glyph_text(int ucs) {
  if (ucs <= 0 || ucs == 0xFFFD || ucs > 0x10FFFF || (ucs >= 0xD800 && ucs <= 0xDFFF))
    return std::string();
  return text::to_utf8(static_cast<char32_t>(ucs));
}

void add_text(Collector& c, fz_context* ctx, const fz_text* text, fz_matrix ctm) {
  // The glyph that multi-character mappings and extra glyphs attach to.
  std::ptrdiff_t last = -1;
  std::vector<float> advances;
  for (const fz_text_span* span = text->head; span; span = span->next) {
    advances.assign(static_cast<std::size_t>(std::max(span->len, 0)), 0.f);
    float descender = 0;
    float* adv = advances.data();
    auto failure = mupdf_call(ctx, [&] {
      descender = fz_font_descender(ctx, span->font);
      for (int i = 0; i < span->len; ++i)
        if (span->items[i].gid >= 0) adv[i] = fz_advance_glyph(ctx, span->font, span->items[i].gid, 0);
    });
    if (failure) {
      c.mupdf_error = failure;
      c.stop();
      return;
    }
    double descent = -static_cast<double>(descender);
    if (!(descent >= 0 && descent <= kMaxDescent)) descent = kDefaultDescent;

    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.gid < 0) {  // one glyph mapped to several characters
        if (last >= 0) c.glyphs[last].text += glyph_text(item.ucs);
        continue;
      }
      // Glyph space -> page: the span's matrix placed at the glyph's origin.
      fz_matrix m = span->trm;
      m.e = item.x;
      m.f = item.y;
      m = fz_concat(m, ctm);
      // Box: advance wide, one em high, its bottom the descent below the
      // baseline (the font's ascender plays no part: odd values in font files
      // would move glyphs into other rows).
      double a = adv[i];
      const double corners[4][2] = {{0, -descent}, {a, -descent}, {0, 1 - descent}, {a, 1 - descent}};
      double x0 = INFINITY, x1 = -INFINITY, top = INFINITY, bottom = -INFINITY;
      for (const auto& k : corners) {
        fz_point p = fz_transform_point_xy(static_cast<float>(k[0]), static_cast<float>(k[1]), m);
        x0 = std::min<double>(x0, p.x);
        x1 = std::max<double>(x1, p.x);
        top = std::min<double>(top, p.y);
        bottom = std::max<double>(bottom, p.y);
      }
      // A degenerate matrix in the file puts a glyph nowhere.
      if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(top) || !std::isfinite(bottom)) continue;
      if (item.ucs < 0 && last >= 0) {  // a further glyph of the same character
        PdfGlyph& g = c.glyphs[last];
        g.x0 = std::min(g.x0, x0);
        g.x1 = std::max(g.x1, x1);
        g.top = std::min(g.top, top);
        g.bottom = std::max(g.bottom, bottom);
        continue;
      }
      // Page space has y downwards: level text has a > 0 and d < 0. Upright
      // is the looser test of the usual PDF text tools (skewed text counts).
      const bool upright = m.a * m.d < 0 && m.b * m.c >= 0;
      c.glyphs.push_back({glyph_text(item.ucs), x0, x1, top, bottom, upright, item.gid});
      c.baselines.push_back(m.f);
      c.level.push_back(m.a > 0 && std::fabs(m.b) < 1e-6 && std::fabs(m.c) < 1e-6);
      last = static_cast<std::ptrdiff_t>(c.glyphs.size()) - 1;
    }
  }
}

void collect_text(fz_device* dev, fz_context* ctx, const fz_text* text, fz_matrix ctm) {
  handle(dev, [&](Collector& c) {
    c.pending_clip.reset();
    const std::size_t begin = c.glyphs.size();
    add_text(c, ctx, text, ctm);
    c.drop_repeated_text(begin);
    c.count_pieces();
  });
}

// The subpaths of a path in page coordinates; nothing when MuPDF fails
// (the failure is kept in the collector).
std::optional<std::vector<Subpath>> walk_path(Collector& c, fz_context* ctx, const fz_path* path,
                                              fz_matrix ctm) {
  PathWalk walk;
  walk.ctm = ctm;
  fz_path_walker walker = {};
  walker.moveto = walk_moveto;
  walker.lineto = walk_lineto;
  walker.curveto = walk_curveto;
  walker.closepath = walk_closepath;
  PathWalk* arg = &walk;
  auto failure = mupdf_call(ctx, [&] { fz_walk_path(ctx, path, &walker, arg); });
  if (failure) {
    c.mupdf_error = failure;
    c.stop();
    return std::nullopt;
  }
  if (walk.error) std::rethrow_exception(walk.error);
  if (walk.too_many) {
    c.too_many = true;
    c.stop();
    return std::nullopt;
  }
  return std::move(walk.subpaths);
}

// Records what a painted path draws: its edges, a thin rectangle as a rule,
// a stroked single straight piece as a line.
void add_painted(Collector& c, std::vector<Subpath> subpaths, bool stroked) {
  const bool repeat = subpaths == c.last_path;
  for (const Subpath& s : subpaths) {
    if (!repeat) {
      // Every horizontal or vertical straight piece is a ruling edge.
      std::size_t n = s.pts.size();
      for (std::size_t i = 1; i <= n; ++i) {
        if (i == n && !(s.closed && n > 1)) break;
        if (i < n && !s.straight[i]) continue;
        Point a = s.pts[i - 1], b = i < n ? s.pts[i] : s.pts[0];
        if (!finite(a) || !finite(b)) continue;
        if (near(a.y, b.y)) {
          double y = (a.y + b.y) / 2;
          c.edges.push_back({true, std::min(a.x, b.x), std::max(a.x, b.x), y, y});
        } else if (near(a.x, b.x)) {
          double x = (a.x + b.x) / 2;
          c.edges.push_back({false, x, x, std::min(a.y, b.y), std::max(a.y, b.y)});
        }
      }
      if (auto box = rectangle_of(s, !stroked)) {
        if (auto rule = rule_of(*box)) c.segments.push_back(*rule);
      }
    }
    if (stroked && s.pts.size() == 2 && s.straight[1] && finite(s.pts[0]) && finite(s.pts[1])) {
      Point a = s.pts[0], b = s.pts[1];
      c.segments.push_back({std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
    }
  }
  c.count_pieces();
  c.last_path = std::move(subpaths);
}

void collect_path(fz_device* dev, fz_context* ctx, const fz_path* path, fz_matrix ctm, bool stroked) {
  handle(dev, [&](Collector& c) {
    c.pending_clip.reset();
    if (auto subpaths = walk_path(c, ctx, path, ctm)) add_painted(c, std::move(*subpaths), stroked);
  });
}

void collect_clip(fz_device* dev, fz_context* ctx, const fz_path* path, fz_matrix ctm, bool stroked) {
  handle(dev, [&](Collector& c) {
    c.pending_clip = walk_path(c, ctx, path, ctm);
    c.pending_clip_stroked = stroked;
  });
}

// The held-back clip path was a pattern-painted path after all.
void commit_clip(Collector& c) {
  if (!c.pending_clip) return;
  std::vector<Subpath> subpaths = std::move(*c.pending_clip);
  c.pending_clip.reset();
  add_painted(c, std::move(subpaths), c.pending_clip_stroked);
}

void dev_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
                   fz_colorspace*, const float*, float, fz_color_params) {
  collect_path(dev, ctx, path, ctm, false);
}

void dev_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*,
                     fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  collect_path(dev, ctx, path, ctm, true);
}

void dev_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_rect) {
  collect_clip(dev, ctx, path, ctm, false);
}

void dev_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*,
                          fz_matrix ctm, fz_rect) {
  collect_clip(dev, ctx, path, ctm, true);
}

void dev_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_colorspace*, const float*, float, fz_color_params) {
  collect_text(dev, ctx, text, ctm);
}

void dev_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                     fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
  collect_text(dev, ctx, text, ctm);
}

void dev_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  collect_text(dev, ctx, text, ctm);
}

void dev_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                          const fz_stroke_state*, fz_matrix ctm, fz_rect) {
  collect_text(dev, ctx, text, ctm);
}

// Invisible text (render mode 3, as over scanned images) is text all the same.
void dev_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  collect_text(dev, ctx, text, ctm);
}

void dev_fill_shade(fz_context*, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) {
  handle(dev, [](Collector& c) { commit_clip(c); });
}

int dev_begin_tile(fz_context*, fz_device* dev, fz_rect, fz_rect, float, float, fz_matrix, int) {
  handle(dev, [](Collector& c) { commit_clip(c); });
  ++collector_of(dev).tile_depth;
  return 0;
}

void dev_end_tile(fz_context*, fz_device* dev) { --collector_of(dev).tile_depth; }

void dev_pop_clip(fz_context*, fz_device* dev) {
  handle(dev, [](Collector& c) { c.pending_clip.reset(); });
}

// Called inside mupdf_call(): allocates with MuPDF only.
fz_device* new_collector_device(fz_context* ctx, Collector* c) {
  CollectorDevice* dev = fz_new_derived_device(ctx, CollectorDevice);
  dev->super.fill_path = dev_fill_path;
  dev->super.stroke_path = dev_stroke_path;
  dev->super.clip_path = dev_clip_path;
  dev->super.clip_stroke_path = dev_clip_stroke_path;
  dev->super.fill_text = dev_fill_text;
  dev->super.stroke_text = dev_stroke_text;
  dev->super.clip_text = dev_clip_text;
  dev->super.clip_stroke_text = dev_clip_stroke_text;
  dev->super.ignore_text = dev_ignore_text;
  dev->super.fill_shade = dev_fill_shade;
  dev->super.begin_tile = dev_begin_tile;
  dev->super.end_tile = dev_end_tile;
  dev->super.pop_clip = dev_pop_clip;
  dev->collector = c;
  return &dev->super;
}

// A substituted font may be wider than the one the file was made with:
// cut a glyph's right edge back to where the next glyph on its line starts.
void clamp_overruns(Collector& c) {
  for (std::size_t i = 0; i + 1 < c.glyphs.size(); ++i) {
    PdfGlyph& g = c.glyphs[i];
    const PdfGlyph& next = c.glyphs[i + 1];
    if (c.level[i] && c.level[i + 1] && std::fabs(c.baselines[i] - c.baselines[i + 1]) < kBaselineTolerance &&
        next.x0 > g.x0 && g.x1 > next.x0)
      g.x1 = next.x0;
  }
}

}  // namespace

// ---- Page text -------------------------------------------------------------
//
// Reading order as the common PDF text tools build it, so that cell texts
// agree with theirs: glyphs are cut into runs of upright and of rotated
// glyphs; each run into lines (upright: by top, read left to right; rotated:
// by x0, read top to bottom) and each line into words (at blanks and at
// gaps over 3 pt); the words then form the text lines by their tops, left
// to right. Unlike those tools, blanks are kept as drawn and no space is
// made up between words.

namespace {

constexpr double kWordGap = 3.0;

// Groups items whose key lies within kLineTolerance of the next smaller
// key, chained; groups come in key order, items in their given order.
template <typename T, typename Key>
std::vector<std::vector<T>> cluster(const std::vector<T>& items, Key key) {
  std::vector<double> values;
  for (const T& item : items) values.push_back(key(item));
  std::sort(values.begin(), values.end());
  std::vector<double> starts;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i == 0 || values[i] > values[i - 1] + kLineTolerance) starts.push_back(values[i]);
  std::vector<std::vector<T>> groups(starts.size());
  for (const T& item : items) {
    auto it = std::upper_bound(starts.begin(), starts.end(), key(item));
    groups[static_cast<std::size_t>(it - starts.begin()) - 1].push_back(item);
  }
  return groups;
}

bool is_blank(const std::string& s) {
  for (char32_t cp : text::to_u32(s))
    if (!text::is_space(cp)) return false;
  return true;
}

bool begins_word(const PdfGlyph& prev, const PdfGlyph& cur) {
  if (cur.upright)
    return cur.x0 < prev.x0 || cur.x0 > prev.x1 + kWordGap || std::fabs(cur.top - prev.top) > kLineTolerance;
  return cur.top < prev.top || cur.top > prev.bottom + kWordGap || std::fabs(cur.x0 - prev.x0) > kLineTolerance;
}

struct Word {
  double top = 0, x0 = 0;
  std::string text;
};

void add_word(std::vector<Word>& words, const std::vector<const PdfGlyph*>& glyphs) {
  if (glyphs.empty()) return;
  Word w{glyphs[0]->top, glyphs[0]->x0, {}};
  for (const PdfGlyph* g : glyphs) {
    w.top = std::min(w.top, g->top);
    w.x0 = std::min(w.x0, g->x0);
    w.text += g->text;
  }
  words.push_back(std::move(w));
}

// The words of glyphs that are all upright or all rotated.
void add_words(std::vector<Word>& words, const std::vector<const PdfGlyph*>& run) {
  const bool upright = run.front()->upright;
  auto lines = cluster(run, [&](const PdfGlyph* g) { return upright ? g->top : g->x0; });
  for (auto& line : lines) {
    std::stable_sort(line.begin(), line.end(), [&](const PdfGlyph* a, const PdfGlyph* b) {
      return upright ? std::pair{a->x0, a->x1} < std::pair{b->x0, b->x1}
                     : std::pair{a->top, a->bottom} < std::pair{b->top, b->bottom};
    });
    std::vector<const PdfGlyph*> word;
    for (const PdfGlyph* g : line) {
      if (is_blank(g->text)) {
        add_word(words, word);
        word.clear();
        add_word(words, {g});
        continue;
      }
      if (!word.empty() && begins_word(*word.back(), *g)) {
        add_word(words, word);
        word.clear();
      }
      word.push_back(g);
    }
    add_word(words, word);
  }
}

}  // namespace

std::string reading_order_text(std::vector<const PdfGlyph*> glyphs) {
  std::erase_if(glyphs, [](const PdfGlyph* g) {
    return g->text.empty() || !std::isfinite(g->x0) || !std::isfinite(g->x1) || !std::isfinite(g->top) ||
           !std::isfinite(g->bottom);
  });
  std::vector<Word> words;
  for (std::size_t begin = 0; begin < glyphs.size();) {
    std::size_t end = begin + 1;
    while (end < glyphs.size() && glyphs[end]->upright == glyphs[begin]->upright) ++end;
    add_words(words, std::vector<const PdfGlyph*>(glyphs.begin() + begin, glyphs.begin() + end));
    begin = end;
  }
  std::string out;
  for (auto& line : cluster(words, [](const Word& w) { return w.top; })) {
    std::stable_sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
    if (!out.empty()) out += '\n';
    for (const Word& w : line) out += w.text;
  }
  return out;
}

std::string PdfPage::text() const {
  std::vector<const PdfGlyph*> all;
  all.reserve(glyphs.size());
  for (const PdfGlyph& g : glyphs) all.push_back(&g);
  return reading_order_text(std::move(all));
}

// ---- The document ----------------------------------------------------------

struct PdfDocument::Impl {
  fz_context* ctx = nullptr;
  fz_document* doc = nullptr;
  int pages = 0;
  std::size_t items_read = 0;  // glyphs, edges and segments of the pages read so far

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (doc) fz_drop_document(ctx, doc);
    if (ctx) fz_drop_context(ctx);
  }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

PdfDocument PdfDocument::open(std::string_view path) {
  const std::string bytes = files::read_all(path);
  if (bytes.empty()) throw ReadError("PDFファイルが空です（0バイト）");

  auto impl = std::make_unique<Impl>();
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) throw ReadError("PDFを読む準備ができません（メモリ不足）");
  impl->ctx = ctx;
  fz_set_warning_callback(ctx, discard_message, nullptr);
  fz_set_error_callback(ctx, discard_message, nullptr);

  // The document keeps its own references to the buffer and the stream.
  fz_buffer* buffer = nullptr;
  fz_stream* stream = nullptr;
  pdf_document* pdf = nullptr;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  auto failure = mupdf_call(ctx, [&] {
    buffer = fz_new_buffer_from_copied_data(ctx, data, size);
    stream = fz_open_buffer(ctx, buffer);
    pdf = pdf_open_document_with_stream(ctx, stream);
  });
  fz_drop_stream(ctx, stream);
  fz_drop_buffer(ctx, buffer);
  if (failure || !pdf)
    throw ReadError("PDFとして読み取れません。壊れているか、PDFではないファイルです", library_words(failure));
  impl->doc = &pdf->super;

  fz_document* doc = impl->doc;
  int locked = 0, pages = 0, repaired = 0;
  failure = mupdf_call(ctx, [&] {
    repaired = pdf_was_repaired(ctx, pdf);
    // Files with only an owner password open with the empty user password.
    locked = fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "");
    if (!locked) pages = fz_count_pages(ctx, doc);
  });
  if (failure)
    throw ReadError("PDFのページを数えられません。ファイルが壊れています", library_words(failure));
  if (locked) throw ReadError("パスワードで保護されたPDFは読み取れません");
  // MuPDF rebuilds a file whose cross-reference table is lost; when the
  // end-of-file mark is missing too, the file was cut short and pages or
  // parts of pages may be missing without any other sign.
  if (repaired && !ends_with_eof_mark(bytes))
    throw ReadError("PDFファイルが途中で切れています（最後まで保存されていない可能性があります）");
  // A file cut short is "repaired" by MuPDF into a document without pages.
  if (pages <= 0)
    throw ReadError("PDFにページがありません（ファイルが途中で切れている可能性があります）");
  // MuPDF finds page n by walking the page tree from its start, so reading
  // every page of a file whose pages hang side by side under one node takes
  // time growing with the square of their number. (Its page map, which
  // would avoid that, leaks a reference per page and trusts the declared
  // count in version 1.21.)
  if (pages > PDF_MAX_PAGES)
    throw ReadError("PDFのページが多すぎるため読み取れません（" + std::to_string(pages) + "ページ。" +
                    std::to_string(PDF_MAX_PAGES) + "ページまで）");
  impl->pages = pages;
  return PdfDocument(std::move(impl));
}

int PdfDocument::page_count() const { return impl_->pages; }

PdfPage PdfDocument::page(int index) const {
  if (index < 0 || index >= impl_->pages)
    throw std::out_of_range("PdfDocument::page: no page " + std::to_string(index));
  fz_context* ctx = impl_->ctx;
  fz_document* doc = impl_->doc;

  Collector c;
  fz_cookie cookie = {};
  c.cookie = &cookie;
  Collector* cp = &c;
  fz_cookie* cookie_p = &cookie;
  fz_page* page = nullptr;
  fz_device* dev = nullptr;
  fz_rect bounds = fz_empty_rect;
  auto failure = mupdf_call(ctx, [&] {
    page = fz_load_page(ctx, doc, index);
    bounds = fz_bound_page(ctx, page);
    dev = new_collector_device(ctx, cp);
    // The page's own content; annotations (links, form fields) stay out,
    // as they do in the printed list.
    fz_run_page_contents(ctx, page, dev, fz_identity, cookie_p);
    fz_close_device(ctx, dev);
  });
  fz_drop_device(ctx, dev);
  fz_drop_page(ctx, page);

  if (c.error) std::rethrow_exception(c.error);
  if (failure) throw ReadError(page_failure(index, ""), library_words(failure));
  if (c.mupdf_error) throw ReadError(page_failure(index, ""), library_words(c.mupdf_error));
  if (c.too_many) throw ReadError(page_failure(index, "（図形が多すぎます）"));
  // Pages may share one crowded content stream: a small file can draw the
  // same thousands of glyphs on every one of thousands of pages.
  impl_->items_read += c.glyphs.size() + c.edges.size() + c.segments.size();
  if (impl_->items_read > PDF_MAX_DOCUMENT_ITEMS)
    throw ReadError("PDF全体の文字と図形が多すぎるため読み取れません（" + std::to_string(index + 1) +
                    "ページ目で上限の" + std::to_string(PDF_MAX_DOCUMENT_ITEMS / 10000) +
                    "万個を超えました）。予約一覧なら、期間を短く区切って出力し直してください");

  clamp_overruns(c);
  PdfPage out;
  out.width = bounds.x1 - bounds.x0;
  out.height = bounds.y1 - bounds.y0;
  // Positions relative to the page's top-left corner.
  const double dx = bounds.x0, dy = bounds.y0;
  if (dx != 0 || dy != 0) {
    for (PdfGlyph& g : c.glyphs) g.x0 -= dx, g.x1 -= dx, g.top -= dy, g.bottom -= dy;
    for (PdfSegment& s : c.segments) s.x0 -= dx, s.x1 -= dx, s.top -= dy, s.bottom -= dy;
    for (PdfEdge& e : c.edges) e.x0 -= dx, e.x1 -= dx, e.top -= dy, e.bottom -= dy;
  }
  out.glyphs = std::move(c.glyphs);
  out.segments = std::move(c.segments);
  out.edges = std::move(c.edges);
  return out;
}

std::vector<PdfPage> read_pdf_pages(std::string_view path) {
  PdfDocument doc = PdfDocument::open(path);
  std::vector<PdfPage> pages;
  pages.reserve(static_cast<std::size_t>(doc.page_count()));
  for (int i = 0; i < doc.page_count(); ++i) pages.push_back(doc.page(i));
  return pages;
}

}  // namespace sorune

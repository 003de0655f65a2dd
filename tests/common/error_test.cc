#include "common/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/safe_text.h"
#include "common/text.h"

namespace sorune {
namespace {

std::string last_line(const std::string& trace) {
  EXPECT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  std::string body = trace.substr(0, trace.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

TEST(FailureTraceTest, LastLineIsKindAndMessage) {
  try {
    try {
      throw ReadError("PDFを開けません");
    } catch (...) {
      rethrow_with_context("予約表の読み込み: a.pdf");
    }
  } catch (const std::exception& e) {
    std::string trace = failure_trace(e);
    EXPECT_EQ(last_line(trace), "ReadError: PDFを開けません");
    EXPECT_NE(trace.find("予約表の読み込み: a.pdf"), std::string::npos);
    EXPECT_GE(std::count(trace.begin(), trace.end(), '\n'), 3);
  }
}

// A library's own words end the trace's last line, for whoever looks into
// the file, but are no part of the message the staff read; the parts of the
// trace say which words are the staff's.
TEST(FailureTraceTest, LibraryWordsEndTheTraceButNotTheMessage) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::vector<std::string> context;
    std::string last;
    std::string message;  // what the staff may read; "" for none
  };
  const std::vector<Case> cases = {
      {"own words only", [] { throw ReadError("PDFを開けません"); }, {}, "ReadError: PDFを開けません", "PDFを開けません"},
      {"with a library's words",
       [] {
         try {
           throw ValueError("設定を読み取れません。", "（JSONライブラリの説明: unexpected ','）");
         } catch (...) {
           rethrow_with_context("医院設定.json の読み込み");
         }
       },
       {"医院設定.json の読み込み"}, "ValueError: 設定を読み取れません。（JSONライブラリの説明: unexpected ','）",
       "設定を読み取れません。"},
      {"memory", [] { throw std::bad_alloc(); }, {}, "MemoryError: " + std::string(OUT_OF_MEMORY_MESSAGE) + "（std::bad_alloc）",
       std::string(OUT_OF_MEMORY_MESSAGE)},
      {"a library's failure", [] { throw std::out_of_range("index"); }, {}, "std::out_of_range: index", ""},
      {"no exception type at all", [] { throw 42; }, {}, "UnknownError: 不明な失敗", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.raise();
      FAIL() << "no failure";
    } catch (...) {
      const FailureParts parts = failure_parts_current();
      EXPECT_EQ(parts.context, c.context);
      EXPECT_EQ(parts.last, c.last);
      EXPECT_EQ(parts.message, c.message);
      EXPECT_EQ(parts.trace(), failure_trace_current());
      EXPECT_EQ(last_line(parts.trace()), c.last);
    }
  }
  const ReadError e("読めません", "（PDFライブラリの説明: no objects found）");
  EXPECT_EQ(std::string(e.what()), "読めません");
  EXPECT_EQ(e.library_words(), "（PDFライブラリの説明: no objects found）");
}

TEST(FailureTraceTest, HeadingIsJapanese) {
  const std::string trace = failure_trace(ReadError("x"));
  EXPECT_EQ(trace, "エラーの詳細（外側の処理から順に）:\nReadError: x\n");
}

TEST(FailureTraceTest, ForeignExceptions) {
  EXPECT_EQ(last_line(failure_trace(std::out_of_range("index"))), "std::out_of_range: index");
  try {
    throw 42;
  } catch (...) {
    EXPECT_EQ(last_line(failure_trace_current()), "UnknownError: 不明な失敗");
  }
}

// Memory running out says so in plain words, wherever it arose, and keeps
// the library's name of it for whoever reads the log.
TEST(FailureTraceTest, OutOfMemoryIsExplained) {
  const std::string want_start = "MemoryError: " + std::string(OUT_OF_MEMORY_MESSAGE) + "（";
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
      {"a container past its largest size", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); },
       "std::length_error"},
      {"under a context line",
       [] {
         try {
           throw std::bad_alloc();
         } catch (...) {
           rethrow_with_context("予約一覧の読み込み: a.csv");
         }
       },
       "std::bad_alloc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.raise();
      FAIL() << "no failure";
    } catch (...) {
      const std::string line = last_line(failure_trace_current());
      EXPECT_EQ(line, want_start + c.name + "）");
      EXPECT_EQ(failure_line_current().substr(failure_line_current().size() - line.size()), line);
    }
  }
}

// Whatever a reader pieces into a message (file content, a file name, a
// library's words), the message, the context lines and the trace stay valid
// UTF-8, keep their line structure and stay short.
TEST(FailureTraceTest, OutsideBytesNeverBreakAMessage) {
  const std::string long_name(2000, 'x');
  struct Case {
    const char* what;
    std::string context;
    std::string message;
    std::string last_line;  // the trace's last line, or its start when cut
  };
  const std::vector<Case> cases = {
      {"raw bytes", "予約一覧の読み込み: \xFF.csv", "読めません（'\"\xFF'）", "ReadError: 読めません（'\"\\xFF'）"},
      {"a line break in the context", "a\nb", "x", "ReadError: x"},
      {"a long piece", "c", "長い: " + long_name, "ReadError: 長い: xxxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string trace;
    try {
      try {
        throw ReadError(c.message);
      } catch (...) {
        rethrow_with_context(c.context);
      }
    } catch (const std::exception& e) {
      trace = failure_trace(e);
    }
    EXPECT_TRUE(safe_text::is_valid_utf8(trace)) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3) << trace;
    EXPECT_EQ(last_line(trace).rfind(c.last_line, 0), 0u) << trace;
    EXPECT_LE(text::length(last_line(trace)), safe_text::MESSAGE_LIMIT + 11) << "kind, colon and space besides";
  }
  const ReadError cut("長い: " + long_name);
  EXPECT_EQ(text::length(cut.what()), safe_text::MESSAGE_LIMIT);
  EXPECT_EQ(std::string(cut.what()).substr(std::string(cut.what()).size() - 3), "…");
  // Exceptions from outside the family are made safe on the last line.
  EXPECT_EQ(last_line(failure_trace(std::runtime_error("bad \xFF\x1B"))), "std::runtime_error: bad \\xFF\\x1B");
}

// The one-line form for a command's standard error: every line of the trace
// except the heading, the lines of a message that spans several included,
// joined by " / ".
TEST(FailureLineTest, ContextAndLastLineOnOneLine) {
  struct Case {
    std::vector<std::string> context;  // outermost first
    std::string message;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{}, "PDFを開けません", "ReadError: PDFを開けません"},
      {{"シフト表の読み込み: b.pdf"}, "PDFを開けません", "シフト表の読み込み: b.pdf / ReadError: PDFを開けません"},
      {{"外", "内"}, "一行目\n二行目\r\n", "外 / 内 / ReadError: 一行目 / 二行目"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string got;
    // Wraps the failure in the context lines, innermost first.
    std::function<void(std::size_t)> raise = [&](std::size_t depth) {
      if (depth == c.context.size()) throw ReadError(c.message);
      try {
        raise(depth + 1);
      } catch (...) {
        rethrow_with_context(c.context[depth]);
      }
    };
    try {
      raise(0);
    } catch (...) {
      got = failure_line_current();
    }
    EXPECT_EQ(got, c.line);
  }
  try {
    throw 42;
  } catch (...) {
    EXPECT_EQ(failure_line_current(), "UnknownError: 不明な失敗");
  }
}

}  // namespace
}  // namespace sorune

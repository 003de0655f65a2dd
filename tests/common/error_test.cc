#include "common/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

#include "common/error.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(FailureTraceTest, ForeignExceptions) {
  EXPECT_EQ(last_line(failure_trace(std::out_of_range("index"))), "std::out_of_range: index");
  try {
    throw 42;
  } catch (...) {
    EXPECT_EQ(last_line(failure_trace_current()), "UnknownError: 不明な失敗");
  }
}

}  // namespace
}  // namespace sorune

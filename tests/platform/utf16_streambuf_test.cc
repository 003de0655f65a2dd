// What a console is given when a program writes UTF-8 through std::ostream.
#include "platform/utf16_streambuf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace sorune::platform {
namespace {

// A console that records every write it is given.
struct FakeConsole {
  // One entry per accepted call, so a test can check how the text was cut into writes as well as
  // what it says; text() joins the entries.
  std::vector<std::u16string> writes;
  bool broken = false;
  // The returned sink holds a pointer to this console, so the console must outlive the buffer. The
  // tests declare it before the buffer, which destroys it after.
  Utf16StreamBuf::Sink sink() {
    return [this](std::u16string_view units) {
      // False is how a sink reports failure, and the refused text is not recorded.
      if (broken) return false;
      writes.emplace_back(units);
      return true;
    };
  }
  std::u16string text() const {
    std::u16string all;
    for (const std::u16string& w : writes) all += w;
    return all;
  }
};

TEST(Utf16StreamBuf, WritesReachTheConsoleAtOnceAsUtf16) {
  FakeConsole console;
  Utf16StreamBuf buf(console.sink());
  std::ostream out(&buf);
  out << "使い方: miora 予約一覧.pdf";
  EXPECT_EQ(console.text(), u"使い方: miora 予約一覧.pdf");  // no flush needed
  out << ' ' << 562 << "件\n";
  EXPECT_EQ(console.text(), u"使い方: miora 予約一覧.pdf 562件\n");
  EXPECT_TRUE(out.good());
}

TEST(Utf16StreamBuf, ACharacterSplitAcrossWritesAndFlushesArrivesWhole) {
  struct Case {
    const char* why;
    std::vector<std::string> pieces;
    std::u16string want;
  };
  const std::vector<Case> cases = {
      {"three-byte character in two writes", {"予\xE7\xB4", "\x84"}, u"予約"},
      {"four-byte character byte by byte", {"\xF0", "\x9F", "\xA6", "\xB7", "!"}, u"\U0001F9B7!"},
      {"damage between pieces is still replaced", {"a\xE3", "b"}, u"a\uFFFDb"},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    Utf16StreamBuf buf(console.sink());
    std::ostream out(&buf);
    // The flush after each piece falls in mid-character on purpose. Bytes still waiting for their
    // continuation must be neither dropped nor replaced by it: E7 B4 stays held until 84 arrives
    // and completes 約.
    for (const std::string& piece : c.pieces) out << piece << std::flush;
    EXPECT_EQ(console.text(), c.want) << c.why;
  }
}

TEST(Utf16StreamBuf, SingleCharactersGoThroughOverflow) {
  FakeConsole console;
  Utf16StreamBuf buf(console.sink());
  std::ostream out(&buf);
  for (char c : std::string("歯科")) out.put(c);
  EXPECT_EQ(console.text(), u"歯科");
  // The two characters are six bytes put one at a time; only the third and the sixth finish a
  // character, and the other four must not cause empty writes.
  EXPECT_EQ(console.writes.size(), 2u);  // one write per finished character
}

TEST(Utf16StreamBuf, AFailingConsoleFailsTheStream) {
  FakeConsole console;
  console.broken = true;
  Utf16StreamBuf buf(console.sink());
  std::ostream out(&buf);
  out << "ok";
  EXPECT_TRUE(out.bad());
}

}  // namespace
}  // namespace sorune::platform

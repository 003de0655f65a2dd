// A stream buffer that takes UTF-8 text and hands it on as UTF-16: what
// std::cout and std::cerr write through when they are a Windows console,
// which shows text correctly only when given UTF-16 (WriteConsoleW), whatever
// its code page. Portable, so that it is tested everywhere.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

#include "platform/wide_text.h"

namespace sorune::platform {

// Unbuffered: every write reaches the sink at once, so output through the
// stream and output written to the console directly keep their order. A
// character whose bytes arrive in separate writes (or across a flush) is held
// back until it is complete, never shown as two U+FFFD.
class Utf16StreamBuf : public std::streambuf {
 public:
  // Writes UTF-16 text out; false when it could not.
  using Sink = std::function<bool(std::u16string_view)>;

  explicit Utf16StreamBuf(Sink sink) : sink_(std::move(sink)) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  bool pass_on(std::string_view bytes);

  Sink sink_;
  Utf8Decoder decoder_;
  std::u16string units_;
};

}  // namespace sorune::platform

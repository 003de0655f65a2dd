#include "platform/entry_point.h"

namespace sorune::platform {

std::vector<std::string> utf8_args(int argc, wchar_t** argv) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    const wchar_t* arg = argv[i] != nullptr ? argv[i] : L"";
    std::u16string units(reinterpret_cast<const char16_t*>(arg), std::char_traits<wchar_t>::length(arg));
    args.push_back(utf8_from_utf16(units));
  }
  return args;
}

}  // namespace sorune::platform

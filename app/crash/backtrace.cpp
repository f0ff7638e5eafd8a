/*
 * Turns the calling thread's stack into readable text, one line per frame. The raw frames come
 * from glibc and each is rewritten on its own, falling back to the raw text when it has no symbol.
 */
#include "app/crash/backtrace.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace kalvex::crash {
namespace {

// "binary(symbol+0x1c) [0xaddr]" from glibc into "symbol+0x1c (binary)".
std::string readable_frame(std::string_view raw) {
  const std::size_t open = raw.find('(');
  const std::size_t close = raw.find(')', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return std::string(raw);
  const std::string_view binary = raw.substr(0, open);
  const std::string_view inside = raw.substr(open + 1, close - open - 1);
  const std::size_t plus = inside.find('+');
  const std::string mangled(inside.substr(0, plus));
  const std::string_view offset = plus == std::string_view::npos ? "" : inside.substr(plus);
  // A frame such as app(+0x1c) has no name before the plus; the raw text keeps its address.
  if (mangled.empty()) return std::string(raw);
  int status = 0;
  // The demangler returns a malloc'd buffer, hence free. _Z3foov gives foo(), so app(_Z3foov+0x1c)
  // ends as foo()+0x1c (app); a plain C name like main fails to demangle and stays as it is.
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  const std::string name = status == 0 && demangled ? demangled.get() : mangled;
  return name + std::string(offset) + " (" + std::string(binary) + ")";
}

}  // namespace

std::string capture_backtrace() {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  // One malloc'd block holds the pointers and their strings, so a single free is enough. On
  // failure it is null and each frame prints as "?".
  const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                             &std::free);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "  #" + std::to_string(i) + " ";
    text += symbols ? readable_frame(symbols.get()[i]) : "?";
    text += '\n';
  }
  return text;
}

// glibc may load libgcc on the first backtrace call, which can allocate; one frame is enough to
// trigger that.
void prepare_backtrace() {
  void* frame[1];
  (void)::backtrace(frame, 1);
}

}  // namespace kalvex::crash

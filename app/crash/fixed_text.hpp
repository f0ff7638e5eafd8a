#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace kalvex::crash {

// Text in a buffer of fixed size, for code that runs in a signal handler: it
// never allocates, and what does not fit is cut off. It reads like the part
// of std::string the report writers use, so they can fill either.
template <std::size_t N>
class FixedText {
 public:
  FixedText& operator+=(std::string_view text) {
    const std::size_t n = std::min(text.size(), N - size_);
    std::copy_n(text.data(), n, data_ + size_);
    size_ += n;
    data_[size_] = '\0';
    return *this;
  }
  FixedText& operator+=(char c) { return *this += std::string_view(&c, 1); }
  void push_back(char c) { *this += c; }

  // Decimal digits of `value`.
  FixedText& append_number(unsigned long value) {
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    std::reverse(digits, digits + n);
    return *this += std::string_view(digits, n);
  }

  void clear() {
    size_ = 0;
    data_[0] = '\0';
  }
  std::string_view view() const { return {data_, size_}; }
  const char* c_str() const { return data_; }

 private:
  char data_[N + 1] = {};
  std::size_t size_ = 0;
};

}  // namespace kalvex::crash

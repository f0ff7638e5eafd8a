#include "app/logging/app_version.hpp"

namespace kalvex::logging {

void AppVersion::set(std::string_view version) {
  // Kept for the life of the process: readers hold the pointer without a lock.
  const auto* text = new std::string(version);
  const std::string* expected = nullptr;
  if (!text_.compare_exchange_strong(expected, text)) delete text;
}

std::string_view AppVersion::get() const {
  const std::string* text = text_.load();
  return text != nullptr ? std::string_view(*text) : std::string_view("bilinmiyor");
}

}  // namespace kalvex::logging

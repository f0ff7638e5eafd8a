#include "app/dispatch/payload_wipe.hpp"

#include <utility>
#include <vector>

#include "base/secret_buffer.hpp"

namespace kalvex::dispatch {

void wipe_strings(shell::Json& payload) {
  // A list of values to visit rather than recursion: the page decides the depth.
  std::vector<shell::Json*> pending{&payload};
  while (!pending.empty()) {
    shell::Json& value = *pending.back();
    pending.pop_back();
    if (value.is_string()) {
      wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
      for (auto& item : value) pending.push_back(&item);
    }
  }
}

shell::Json take_record(shell::Json& payload, std::string_view key) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find(key);
  if (it == payload.end()) return nullptr;
  return std::exchange(*it, nullptr);
}

}  // namespace kalvex::dispatch

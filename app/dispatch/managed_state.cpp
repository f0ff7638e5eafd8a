/*
 * Remembers picked module paths under one mutex; entries are never removed, and lookups need the
 * exact string.
 */
#include "app/dispatch/managed_state.hpp"

namespace kalvex::dispatch {

void PickedModules::add(std::string path) {
  std::lock_guard lock(mutex_);
  paths_.insert(std::move(path));
}

bool PickedModules::contains(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return paths_.contains(path);
}

}  // namespace kalvex::dispatch

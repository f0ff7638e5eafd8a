/*
 * Gives each key a slot that the first caller to lock it fills. `mutex_` guards the list and is
 * released before a slot's `making` is taken, so drawing one picture does not hold up callers with
 * other keys.
 */
#include "core/pades/picture_cache.hpp"

#include <algorithm>

namespace kalvex::pades {

std::shared_ptr<PictureCache::Slot> PictureCache::slot_for(const std::string& key) {
  const std::lock_guard lock(mutex_);
  const auto found = std::ranges::find(slots_, key, &decltype(slots_)::value_type::first);
  if (found != slots_.end()) return found->second;
  slots_.emplace_front(key, std::make_shared<Slot>());
  // The ninth key drops the slot added earliest, as hits do not reorder the list. A thread still
  // using that slot keeps it alive through its shared_ptr.
  if (slots_.size() > kKept) slots_.pop_back();
  return slots_.front().second;
}

Result<std::shared_ptr<const EncodedPicture>> PictureCache::get(const std::string& key,
                                                                const Make& make) {
  const std::shared_ptr<Slot> slot = slot_for(key);
  const std::lock_guard lock(slot->making);
  if (!slot->picture) {
    auto made = make();
    if (!made) return std::unexpected(made.error());
    slot->picture = std::make_shared<const EncodedPicture>(std::move(*made));
  }
  return slot->picture;
}

}  // namespace kalvex::pades

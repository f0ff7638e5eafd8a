#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/pades/picture.hpp"

namespace kalvex::pades {

// Encoded signature pictures kept for reuse, so that files signed with the
// same appearance are drawn and deflated once. Safe to share between the
// threads that prepare files; holds the most recent few contents only (a
// text with the time of signing changes every second).
class PictureCache {
 public:
  using Make = std::function<Result<EncodedPicture>()>;

  // The picture kept under `key`, made by `make` when there is none yet; a
  // call for a key that another thread is making waits for it. A failure is
  // not kept: the next call for the key tries again.
  Result<std::shared_ptr<const EncodedPicture>> get(const std::string& key, const Make& make);

 private:
  struct Slot {
    std::mutex making;
    std::shared_ptr<const EncodedPicture> picture;
  };
  static constexpr std::size_t kKept = 8;

  std::shared_ptr<Slot> slot_for(const std::string& key);

  std::mutex mutex_;
  std::list<std::pair<std::string, std::shared_ptr<Slot>>> slots_;  // most recently added first
};

}  // namespace kalvex::pades

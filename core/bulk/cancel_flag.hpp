#pragma once

#include <atomic>

namespace kalvex::bulk {

// The user's request to stop the bulk run. bulk_cancel sets it at any time
// (with or without a run); a run clears it when it is admitted, so a request
// made before that does not stop it, and reads it before it begins signing
// and before each file, so a request made after that is never lost.
class CancelFlag {
 public:
  void request() { requested_.store(true); }
  void clear() { requested_.store(false); }
  bool requested() const { return requested_.load(); }

 private:
  std::atomic<bool> requested_{false};
};

}  // namespace kalvex::bulk

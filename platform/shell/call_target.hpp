#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/shell/call.hpp"

// Where the messages of one call go: internal to the view hub and its
// replies.
namespace kalvex::shell::detail {

struct CallTarget {
  std::weak_ptr<ViewHub> hub;
  std::string window;
  std::uint64_t generation = 0;  // the page load the call came from
  Json id;                       // the page's id of the call
};

struct ChannelState {
  std::shared_ptr<CallTarget> target;
  std::uint64_t id = 0;
  std::mutex mutex;  // keeps the numbering in the order of the queue
  std::uint64_t count = 0;
  bool ended = false;
};

}  // namespace kalvex::shell::detail

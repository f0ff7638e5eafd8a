/*
 * Queues a call's channel messages and its answer on the hub of the calling view, which is held
 * weakly, so nothing is queued once the hub is gone. Sinks and the Reply share one state per
 * channel id, and its mutex settles whether a send comes before or after the end.
 */
#include "platform/shell/call.hpp"

#include <mutex>

#include "platform/shell/call_target.hpp"
#include "platform/shell/view_hub.hpp"
#include "platform/shell/wire.hpp"

namespace kalvex::shell {

bool ChannelSink::send(const Json& message) const {
  std::lock_guard lock(state_->mutex);
  if (state_->ended) return false;
  const auto& target = *state_->target;
  if (const auto hub = target.hub.lock()) {
    hub->push(target.window, target.generation,
              wire::channel_message(state_->id, state_->count, message));
  }
  // Counts even when the hub is gone, so true means the channel was still open, not that the page
  // got the message.
  ++state_->count;
  return true;
}

std::uint64_t ChannelSink::id() const { return state_->id; }

ChannelSink Reply::channel(std::uint64_t id) {
  // A repeated id gets the same state, so its numbering goes on instead of restarting at 0.
  for (const auto& state : channels_) {
    if (state->id == id) return ChannelSink(state);
  }
  auto state = std::make_shared<detail::ChannelState>();
  state->target = target_;
  state->id = id;
  channels_.push_back(state);
  return ChannelSink(std::move(state));
}

void Reply::resolve(const Json& value) && { answer(true, wire::json_text(value)); }

void Reply::resolve_text(std::string value_text) && { answer(true, std::move(value_text)); }

void Reply::reject(const Json& error) && { answer(false, wire::json_text(error)); }

void Reply::answer(bool ok, std::string text) {
  if (!target_) return;
  // Emptying target_ makes answered() true and turns a further answer into a no-op.
  const auto target = std::move(target_);
  const auto hub = target->hub.lock();
  for (const auto& state : channels_) {
    std::lock_guard lock(state->mutex);
    if (state->ended) continue;
    state->ended = true;
    if (hub)
      hub->push(target->window, target->generation, wire::channel_end(state->id, state->count));
  }
  channels_.clear();
  if (!hub) return;
  if (ok && text.size() > hub->blob_threshold()) {
    const std::string token = hub->park_blob(target->window, std::move(text));
    hub->push(target->window, target->generation, wire::blob_reply(target->id, token));
    return;
  }
  hub->push(target->window, target->generation, wire::reply(target->id, ok, text));
}

}  // namespace kalvex::shell

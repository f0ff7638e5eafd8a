/*
 * Carries a page's calls in and the application's replies and events out. A received message is
 * parsed, bound to a reply for the view's current generation, checked for admission and then
 * handed to the event commands or the handler. Outgoing text collects in a queue per view until
 * the shell drains it. One mutex guards the views, the blobs and the listener counter; it is
 * released before a wake, a handler or a reply runs, since these may come back into the hub.
 */
#include "platform/shell/view_hub.hpp"

#include <fmt/format.h>

#include "base/hex.hpp"
#include "base/json.hpp"
#include "platform/crypto/random.hpp"
#include "platform/log/log.hpp"
#include "platform/shell/arguments.hpp"
#include "platform/shell/call_target.hpp"
#include "platform/shell/wire.hpp"

namespace kalvex::shell {
namespace {

constexpr log::Logger kLog{"shell::ipc"};
constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kListen = "plugin:event|listen";
constexpr std::string_view kUnlisten = "plugin:event|unlisten";

// The page's message as JSON; none for text that is not JSON or nests
// deeper than the shared limit (deep values are never built).
std::optional<Json> parse_message(std::string_view text) {
  bool too_deep = false;
  // A top-level value the callback rejects comes back as null, not as discarded, so only the flag
  // tells excess depth from a real null.
  const Json::parser_callback_t limit = [&](int depth, Json::parse_event_t, Json&) {
    if (depth > json::kMaxDepth) too_deep = true;
    return !too_deep;
  };
  Json parsed = Json::parse(text, limit, false);
  if (too_deep || parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace

// The hub must be owned by a shared_ptr, because make_reply takes a weak pointer to it.
// make_shared needs a public constructor, hence the Key argument.
std::shared_ptr<ViewHub> ViewHub::create(Wake wake, std::size_t blob_threshold) {
  return std::make_shared<ViewHub>(Key{}, std::move(wake), blob_threshold);
}

ViewHub::ViewHub(Key, Wake wake, std::size_t blob_threshold)
    : wake_(std::move(wake)), blob_threshold_(blob_threshold) {}

void ViewHub::set_command_handler(CommandHandler handler) { handler_ = std::move(handler); }

// The caller holds mutex_. An unknown window gets a new view at generation 0; the reference holds
// until that view is erased, even if others are added.
ViewHub::View& ViewHub::view_locked(std::string_view window) {
  auto it = views_.find(window);
  if (it == views_.end()) it = views_.emplace(std::string(window), View{}).first;
  return it->second;
}

// The reply remembers the generation at the time of the call, which push later compares. It holds
// the hub weakly, so an outstanding reply does not keep it alive. Takes mutex_, so the caller must
// not hold it.
Reply ViewHub::make_reply(std::string_view window, const Json& id) {
  auto target = std::make_shared<detail::CallTarget>();
  target->hub = weak_from_this();
  target->window = std::string(window);
  target->id = id;
  std::lock_guard lock(mutex_);
  target->generation = view_locked(window).generation;
  return Reply(std::move(target));
}

void ViewHub::receive(std::string_view window, bool our_origin, std::string_view text) {
  auto message = parse_message(text);
  const bool well_formed = message && message->is_object() && message->contains("id") &&
                           message->contains("cmd") && message->at("cmd").is_string();
  // Without an id there is nothing to address a rejection to, so the message is only logged.
  if (!well_formed) {
    kLog.warn("page message without id and command dropped", {{"window", window}});
    return;
  }
  Json& fields = *message;
  Json args = fields.contains("args") ? std::move(fields["args"]) : Json::object();
  Call call{fields["cmd"].get<std::string>(), std::move(args), std::string(window),
            make_reply(window, fields["id"])};
  const bool shell_command = call.cmd == kListen || call.cmd == kUnlisten;
  // Checked before any dispatch, so a refused command never reaches the handler.
  if (!our_origin || (call.cmd.starts_with(kPluginPrefix) && !shell_command)) {
    std::move(call.reply).reject(fmt::format("Command {} not allowed by ACL", call.cmd));
    return;
  }
  if (shell_command) {
    answer_own_command(call);
    return;
  }
  // A handler that returns false must leave call.reply in place, as it is used here for the
  // rejection.
  if (!handler_ || !handler_(call)) {
    std::move(call.reply).reject(fmt::format("Command {} not found", call.cmd));
  }
}

void ViewHub::answer_own_command(Call& call) {
  const Arguments args(call.cmd, call.args);
  const auto event = args.text("event");
  if (!event) return std::move(call.reply).reject(event.error());
  if (call.cmd == kListen) {
    std::uint32_t id = 0;
    {
      std::lock_guard lock(mutex_);
      // One counter serves all views, so windows do not share listener ids.
      id = next_listener_++;
      view_locked(call.window).listeners.emplace(id, *event);
    }
    // Resolved outside the lock: push and park_blob take the same mutex, which is not recursive.
    return std::move(call.reply).resolve(id);
  }
  const auto listener = args.u32("eventId");
  if (!listener) return std::move(call.reply).reject(listener.error());
  {
    std::lock_guard lock(mutex_);
    auto& listeners = view_locked(call.window).listeners;
    const auto it = listeners.find(*listener);
    // An id that is unknown or belongs to another event removes nothing, and the call still
    // succeeds.
    if (it != listeners.end() && it->second == *event) listeners.erase(it);
  }
  std::move(call.reply).resolve(nullptr);
}

void ViewHub::page_loaded(std::string_view window) {
  std::lock_guard lock(mutex_);
  View& view = view_locked(window);
  // A reply made at generation 3 no longer matches once this makes it 4, so push drops it. Parked
  // blobs go too, as the page that would fetch them is gone.
  ++view.generation;
  view.queue.clear();
  view.listeners.clear();
  std::erase_if(blobs_, [&](const auto& entry) { return entry.second.window == window; });
}

void ViewHub::view_closed(std::string_view window) {
  std::lock_guard lock(mutex_);
  if (const auto it = views_.find(window); it != views_.end()) views_.erase(it);
  std::erase_if(blobs_, [&](const auto& entry) { return entry.second.window == window; });
}

void ViewHub::push(std::string_view window, std::uint64_t generation, std::string message) {
  bool was_empty = false;
  {
    std::lock_guard lock(mutex_);
    const auto it = views_.find(window);
    if (it == views_.end() || it->second.generation != generation) return;
    // Only the first message into an empty queue wakes the shell: three pushes before a drain
    // cause one wake, and the drain returns all three.
    was_empty = it->second.queue.empty();
    it->second.queue.push_back(std::move(message));
  }
  if (was_empty && wake_) wake_(window);
}

void ViewHub::emit(std::string_view name, const Json& payload) {
  const std::string message = wire::event(name, payload);
  std::vector<std::string> woken;
  {
    std::lock_guard lock(mutex_);
    for (auto& [window, view] : views_) {
      // A view gets the event once, however many of its listeners have that name.
      const bool listening = std::ranges::any_of(
          view.listeners, [&](const auto& listener) { return listener.second == name; });
      if (!listening) continue;
      if (view.queue.empty()) woken.push_back(window);
      view.queue.push_back(message);
    }
  }
  // Woken after unlocking, from copied names, so wake_ may call take_outgoing and a view may close
  // meanwhile.
  if (wake_) {
    for (const auto& window : woken) wake_(window);
  }
}

std::vector<std::string> ViewHub::take_outgoing(std::string_view window) {
  std::vector<std::string> out;
  std::lock_guard lock(mutex_);
  // The swap leaves the queue empty, which makes the next push wake the shell again.
  if (const auto it = views_.find(window); it != views_.end()) out.swap(it->second.queue);
  return out;
}

std::string ViewHub::park_blob(std::string_view window, std::string text) {
  // Sixteen random bytes become 32 hex digits, which fit unescaped into a JSON string and a URL
  // path.
  std::string token = hex::encode(crypto::random_bytes(16));
  std::lock_guard lock(mutex_);
  blobs_.insert_or_assign(token, Blob{std::string(window), std::move(text)});
  return token;
}

std::optional<std::string> ViewHub::take_blob(std::string_view token) {
  std::lock_guard lock(mutex_);
  const auto it = blobs_.find(token);
  if (it == blobs_.end()) return std::nullopt;
  std::string text = std::move(it->second.text);
  // Erased in the same locked step as the lookup, so two fetches of one token cannot both get the
  // text.
  blobs_.erase(it);
  return text;
}

}  // namespace kalvex::shell

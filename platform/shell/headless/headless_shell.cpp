/*
 * Plays the shell without a display: windows are records, a task queue stands for the main loop,
 * and opened targets and dialogs are kept to be looked up. Most window changes are posted as
 * tasks, which run on the thread that calls run(), pump() or pump_until(). mutex_ guards the queue
 * and the records and is released while a task runs, since tasks lock it themselves. Messages for
 * a page are taken from the hub in a posted deliver(), then go to the delivery callback or,
 * without one, into a list for take_delivered().
 */
#include "platform/shell/headless/headless_shell.hpp"

#include <algorithm>

#include "platform/shell/test_hooks.hpp"

namespace kalvex::shell {

HeadlessShell::HeadlessShell(std::vector<WindowDef> windows) : defs_(std::move(windows)) {
  // Posting moves the delivery into the task queue. The label is copied because the task runs
  // later, when the view's text may be gone.
  hub_ = ViewHub::create([this](std::string_view window) {
    post_to_main([this, label = std::string(window)] { deliver(label); });
  });
}

void HeadlessShell::start() {
  for (const auto& def : defs_) {
    {
      std::lock_guard lock(mutex_);
      // With a label given twice the later definition wins, and starting again resets the records.
      windows_.insert_or_assign(def.label, Window{def, true, def.visible, false, true});
    }
    hub_->page_loaded(def.label);
  }
}

// `on_ready` runs before any queued task. After exit(3) with two tasks queued, both still run, as
// do tasks they post, and then 3 is returned.
int HeadlessShell::run(const std::function<void()>& on_ready) {
  start();
  on_ready();
  std::unique_lock lock(mutex_);
  for (;;) {
    posted_.wait(lock, [&] { return !tasks_.empty() || exit_code_; });
    auto task = next_task(lock);
    if (!task) return *exit_code_;  // asked to end and nothing left to run
    lock.unlock();
    (*task)();
    lock.lock();
  }
}

// The unnamed lock is a reminder that the caller must hold mutex_. An empty result means just that
// the queue is empty.
std::optional<std::move_only_function<void()>> HeadlessShell::next_task(
    std::unique_lock<std::mutex>&) {
  if (tasks_.empty()) return std::nullopt;
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

// Also runs tasks posted by the tasks themselves, and returns once the queue is empty, without
// waiting for more.
void HeadlessShell::pump() {
  std::unique_lock lock(mutex_);
  while (auto task = next_task(lock)) {
    lock.unlock();
    (*task)();
    lock.lock();
  }
}

// `done` is called without the lock, so it may use the shell's own methods. The limit bounds the
// waiting only: a task that is running is not cut short. At the deadline `done` is asked one last
// time.
bool HeadlessShell::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pump();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    if (!posted_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) {
      lock.unlock();
      return done();
    }
  }
}

void HeadlessShell::post_to_main(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

void HeadlessShell::exit(int code) {
  {
    std::lock_guard lock(mutex_);
    // The first code stands: after exit(3), the exit(0) of the last window closing changes
    // nothing.
    if (!exit_code_) exit_code_ = code;
  }
  posted_.notify_all();
}

// The window is looked up when the task runs, so one closed in the meantime is left alone, as is
// an unknown label. `change` runs with mutex_ held and must not lock it again.
void HeadlessShell::with_window(std::string_view label, std::function<void(Window&)> change) {
  post_to_main([this, label = std::string(label), change = std::move(change)] {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(label);
    if (it != windows_.end() && it->second.open) change(it->second);
  });
}

void HeadlessShell::show_window(std::string_view label) {
  with_window(label, [](Window& w) { w.visible = true; });
}

void HeadlessShell::focus_window(std::string_view label) {
  with_window(label, [this](Window& w) {
    // Focus is taken from all windows first, so at most one has it.
    for (auto& [_, other] : windows_) other.focused = false;
    w.focused = true;
  });
}

void HeadlessShell::close_window(std::string_view label) {
  post_to_main([this, label = std::string(label)] {
    bool any_open = false;
    {
      std::lock_guard lock(mutex_);
      const auto it = windows_.find(label);
      if (it == windows_.end() || !it->second.open) return;
      // The record is reset but kept, so window() still answers for a closed label. Of two open
      // windows, the first to close leaves any_open true; the second leads to exit(0).
      it->second = Window{it->second.def};
      any_open = std::ranges::any_of(windows_, [](const auto& w) { return w.second.open; });
    }
    // The lock is released by now, which exit() below needs, as it takes the same mutex.
    hub_->view_closed(label);
    if (!any_open) exit(0);  // the last window closed
  });
}

runtime::OneShot<DialogChoice>::Receiver HeadlessShell::show_file_dialog(FileDialog dialog) {
  {
    std::lock_guard lock(mutex_);
    dialogs_.push_back(std::move(dialog));
  }
  auto [sender, receiver] = runtime::OneShot<DialogChoice>::open();
  // No hook is a cancel; a hooked dialog without an answer drops `sender`,
  // which closes it.
  const auto hooked =
      test_hooks::next_dialog_answer().value_or(test_hooks::HookedDialog{DialogChoice{}});
  if (hooked.choice) std::move(sender).send(*hooked.choice);
  // `receiver` is a structured binding, which a plain return would try to copy.
  return std::move(receiver);
}

std::expected<void, std::string> HeadlessShell::open(std::string_view target) {
  {
    std::lock_guard lock(mutex_);
    opened_.emplace_back(target);
  }
  // Without a hook's answer, opening counts as a success.
  return test_hooks::log_opened(target).value_or(std::expected<void, std::string>{});
}

// The observer is copied under the lock and called without it, so it may call back into the shell.
// It sees the event before the hub does.
void HeadlessShell::emit(std::string_view name, const Json& payload) {
  EventObserver observer;
  {
    std::lock_guard lock(mutex_);
    observer = event_observer_;
  }
  if (observer) observer(name, payload);
  hub_->emit(name, payload);
}

std::expected<void, std::string> HeadlessShell::install_menu(MenuBar bar, MenuHandler on_click) {
  std::lock_guard lock(mutex_);
  menu_ = std::move(bar);
  menu_handler_ = std::move(on_click);
  return {};
}

// Nothing is started again: a restart is only an exit with code 0.
std::expected<void, std::string> HeadlessShell::restart(const std::filesystem::path&) {
  exit(0);
  return {};
}

MenuBar HeadlessShell::menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}

// Only an enabled plain item with this id counts; others are ignored. The handler runs directly on
// the calling thread, not as a task.
void HeadlessShell::click_menu(std::string_view id) {
  MenuHandler handler;
  {
    std::lock_guard lock(mutex_);
    const bool choosable = std::ranges::any_of(menu_, [&](const Submenu& submenu) {
      return std::ranges::any_of(submenu.items, [&](const MenuItem& item) {
        return item.kind == MenuItem::Kind::Item && item.enabled && item.id == id;
      });
    });
    if (!choosable) return;
    handler = menu_handler_;
  }
  handler(id);
}

void HeadlessShell::page_sends(std::string_view window, std::string text) {
  post_to_main([this, label = std::string(window), text = std::move(text)] {
    // `this->` is needed because the parameter hides the method's name. window() returns a copy,
    // so the lock is free again when the hub is called.
    const auto record = this->window(label);
    if (record && record->open) hub_->receive(label, record->our_origin, text);
  });
}

void HeadlessShell::load_page(std::string_view window, bool our_origin) {
  with_window(window, [this, label = std::string(window), our_origin](Window& w) {
    w.our_origin = our_origin;
    hub_->page_loaded(label);
  });
}

// The messages leave the hub either way. Without a callback they are appended to the window's list
// in order; with one, it is called outside the lock.
void HeadlessShell::deliver(std::string_view window) {
  const std::vector<std::string> messages = hub_->take_outgoing(window);
  Delivery delivery;
  {
    std::lock_guard lock(mutex_);
    delivery = delivery_;
    if (!delivery) {
      auto& record = delivered_[std::string(window)];
      record.insert(record.end(), messages.begin(), messages.end());
      return;
    }
  }
  for (const auto& message : messages) delivery(window, message);
}

void HeadlessShell::on_delivery(Delivery delivery) {
  std::lock_guard lock(mutex_);
  delivery_ = std::move(delivery);
}

void HeadlessShell::on_event(EventObserver observer) {
  std::lock_guard lock(mutex_);
  event_observer_ = std::move(observer);
}

bool HeadlessShell::exiting() const {
  std::lock_guard lock(mutex_);
  return exit_code_.has_value();
}

std::optional<HeadlessShell::Window> HeadlessShell::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> HeadlessShell::take_delivered(std::string_view window) {
  std::lock_guard lock(mutex_);
  const auto it = delivered_.find(window);
  if (it == delivered_.end()) return {};
  // Leaves an empty list behind, so the next call returns only what came since.
  return std::exchange(it->second, {});
}

std::vector<FileDialog> HeadlessShell::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

std::vector<std::string> HeadlessShell::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace kalvex::shell

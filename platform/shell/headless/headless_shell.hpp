#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/shell.hpp"

// The shell without a display, for tests and the kalvex-ipc tool: windows are
// records, a page is whatever the test sends in its name, delivered messages
// are recorded (or handed to an observer), dialogs answer from the dialog
// hook (else cancel) and the opener records what it was given (and appends it
// to the opener hook's file). The thread that calls run() or pump() is the
// main thread.
namespace kalvex::shell {

class HeadlessShell final : public Shell {
 public:
  struct Window {
    WindowDef def;
    bool open = false;
    bool visible = false;
    bool focused = false;
    bool our_origin = true;  // the view shows a page of our origin
  };
  using Delivery = std::function<void(std::string_view window, std::string_view message)>;
  using EventObserver = std::function<void(std::string_view name, const Json& payload)>;

  explicit HeadlessShell(std::vector<WindowDef> windows);

  int run(const std::function<void()>& on_ready) override;
  void post_to_main(std::move_only_function<void()> task) override;
  void exit(int code) override;
  void show_window(std::string_view label) override;
  void focus_window(std::string_view label) override;
  void close_window(std::string_view label) override;
  runtime::OneShot<DialogChoice>::Receiver show_file_dialog(FileDialog dialog) override;
  std::expected<void, std::string> open(std::string_view target) override;
  ViewHub& views() override { return *hub_; }
  void emit(std::string_view name, const Json& payload) override;
  std::expected<void, std::string> install_menu(MenuBar bar, MenuHandler on_click) override;
  // Starts nothing: only ends, as exit(0) does.
  std::expected<void, std::string> restart(const std::filesystem::path& program) override;

  // Creates the windows and their views, as run() does before on_ready.
  void start();
  // Runs the posted closures on the calling thread until none is left.
  void pump();
  // As pump, waiting for more until `done` holds or the limit passes; whether
  // `done` held.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

  // The page of `window` sends `text` (handled on the main thread).
  void page_sends(std::string_view window, std::string text);
  // The view of `window` loads a page of our origin or of another.
  void load_page(std::string_view window, bool our_origin);

  // Replaces the recording of delivered messages; called on the main thread.
  void on_delivery(Delivery delivery);
  // Sees every event emitted, whether or not a view listens.
  void on_event(EventObserver observer);

  // The installed menu bar (empty before install_menu).
  MenuBar menu() const;
  // Chooses the enabled item `id` as a user would, on the main thread; a
  // disabled or unknown id, an editing action or a separator does nothing.
  void click_menu(std::string_view id);

  // Whether exit() was asked for.
  bool exiting() const;
  std::optional<Window> window(std::string_view label) const;
  std::vector<std::string> take_delivered(std::string_view window);
  std::vector<FileDialog> dialogs() const;
  std::vector<std::string> opened() const;

 private:
  void deliver(std::string_view window);
  void with_window(std::string_view label, std::function<void(Window&)> change);
  std::optional<std::move_only_function<void()>> next_task(std::unique_lock<std::mutex>& lock);

  std::shared_ptr<ViewHub> hub_;
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::move_only_function<void()>> tasks_;
  std::optional<int> exit_code_;
  std::vector<WindowDef> defs_;
  std::map<std::string, Window, std::less<>> windows_;
  std::map<std::string, std::vector<std::string>, std::less<>> delivered_;
  std::vector<FileDialog> dialogs_;
  std::vector<std::string> opened_;
  MenuBar menu_;
  MenuHandler menu_handler_;
  Delivery delivery_;
  EventObserver event_observer_;
};

}  // namespace kalvex::shell

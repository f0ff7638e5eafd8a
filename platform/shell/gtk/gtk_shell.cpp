#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/shell/gtk/automation.hpp"
#include "platform/shell/gtk/downloads.hpp"
#include "platform/shell/gtk/file_chooser.hpp"
#include "platform/shell/gtk/main_loop.hpp"
#include "platform/shell/gtk/menu_model.hpp"
#include "platform/shell/gtk/web_context.hpp"
#include "platform/shell/gtk/window_icon.hpp"
#include "platform/shell/gtk/window_view.hpp"
#include "platform/shell/restart.hpp"
#include "platform/shell/shell.hpp"
#include "platform/shell/system_opener.hpp"
#include "platform/shell/test_hooks.hpp"

namespace kalvex::shell {

namespace {

constexpr std::string_view kMainWindow = "main";
constexpr std::chrono::milliseconds kFirstPaintWait{3000};

// The shell on GTK: one GtkApplication (never unique, so a restart starts a
// new process), one web context for every view, the windows by label. All
// GTK work happens on the main loop; the Shell calls that may come from other
// threads post their work there.
class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellSettings settings)
      : settings_(std::move(settings)),
        hub_(ViewHub::create([this](std::string_view window) { wake(window); },
                             settings_.blob_threshold)) {}

  int run(const std::function<void()>& on_ready) override {
    on_ready_ = on_ready;
    application_ = gtk_application_new(settings_.application_id.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
    const int status = g_application_run(G_APPLICATION(application_), 0, nullptr);
    windows_.clear();
    if (context_) g_object_unref(context_);
    g_object_unref(application_);
    return exit_code_.value_or(status);
  }

  void post_to_main(std::move_only_function<void()> task) override { gtk::post(std::move(task)); }

  void exit(int code) override {
    gtk::post([this, code] {
      exit_code_ = code;
      g_application_quit(G_APPLICATION(application_));
    });
  }

  void show_window(std::string_view label) override {
    on_window(label, [](gtk::WindowView& window) { window.show(); });
  }
  void focus_window(std::string_view label) override {
    on_window(label, [](gtk::WindowView& window) { window.focus(); });
  }
  void close_window(std::string_view label) override {
    on_window(label, [](gtk::WindowView& window) { window.close(); });
  }

  runtime::OneShot<DialogChoice>::Receiver show_file_dialog(FileDialog dialog) override {
    auto [reply, receiver] = runtime::OneShot<DialogChoice>::open();
    // A dialog without an answer drops `reply`, which closes it.
    ask_file(std::move(dialog),
             [reply = std::move(reply)](std::optional<DialogChoice> choice) mutable {
               if (choice) std::move(reply).send(std::move(*choice));
             });
    return std::move(receiver);
  }

  std::expected<void, std::string> open(std::string_view target) override {
    return run_system_opener(target);
  }

  std::expected<void, std::string> install_menu(MenuBar bar, MenuHandler on_click) override {
    gtk::install_menu_bar(application_, bar, std::move(on_click),
                          [this](EditAction action) { edit_main_page(action); });
    return {};
  }

  std::expected<void, std::string> restart(const std::filesystem::path& program) override {
    if (auto started = start_again(program); !started) return started;
    exit(0);
    return {};
  }

  ViewHub& views() override { return *hub_; }

 private:
  // The editing actions act on the focused element of main's page.
  void edit_main_page(EditAction action) {
    static constexpr const char* kCommands[] = {
        WEBKIT_EDITING_COMMAND_UNDO,  WEBKIT_EDITING_COMMAND_REDO,
        WEBKIT_EDITING_COMMAND_CUT,   WEBKIT_EDITING_COMMAND_COPY,
        WEBKIT_EDITING_COMMAND_PASTE, WEBKIT_EDITING_COMMAND_SELECT_ALL};
    gtk::WindowView* main = find(kMainWindow);
    if (main && main->view()) {
      webkit_web_view_execute_editing_command(main->view(),
                                              kCommands[static_cast<std::size_t>(action)]);
    }
  }

  static void on_activate(GtkApplication*, gpointer self) {
    auto& shell = *static_cast<GtkShell*>(self);
    gtk::set_default_window_icon(shell.settings_.window_icon);
    shell.create_windows_from(0);
  }

  // Creates the windows in their order. A visible window is mapped before
  // its view and the next windows are built, and those come once its page
  // has painted: the splash is on screen before the web context and the
  // main window's view (the costly parts) exist, and its page, assets and
  // first frame come before any of the main page's. The ready step runs
  // after the last.
  void create_windows_from(std::size_t index) {
    for (; index < settings_.windows.size(); ++index) {
      const WindowDef& def = settings_.windows[index];
      const std::string label = def.label;
      auto window = std::make_unique<gtk::WindowView>(
          application_, def, *hub_, [this, label] { gtk::post([this, label] { forget(label); }); });
      GtkWindow* gtk_window = window->window();
      windows_.insert_or_assign(label, std::move(window));
      if (def.visible) {
        next_window_ = index;
        g_signal_connect(gtk_window, "map-event", G_CALLBACK(on_first_map), this);
        return;
      }
      load_view(label);
    }
    if (on_ready_) on_ready_();
  }

  static gboolean on_first_map(GtkWidget* window, GdkEvent*, gpointer self) {
    auto& shell = *static_cast<GtkShell*>(self);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_first_map), self);
    gtk::post([&shell] {
      const std::size_t mapped = shell.next_window_;
      // The next windows come when the page has painted, or after a while
      // all the same when its web process never gets there.
      shell.waiting_from_ = mapped + 1;
      gtk::post_after(kFirstPaintWait, [&shell] { shell.create_waiting_windows(); });
      shell.load_view(shell.settings_.windows[mapped].label,
                      [&shell] { gtk::post([&shell] { shell.create_waiting_windows(); }); });
    });
    return FALSE;
  }

  // A hooked dialog answers at once on the calling thread; the desktop's
  // dialog answers on the main loop.
  void ask_file(FileDialog dialog, gtk::DialogAnswer answer) {
    if (auto hooked = test_hooks::next_dialog_answer()) {
      answer(std::move(hooked->choice));
      return;
    }
    gtk::post([this, dialog = std::move(dialog), answer = std::move(answer)]() mutable {
      gtk::WindowView* main = dialog.parented ? find(kMainWindow) : nullptr;
      gtk::show_file_chooser(main ? main->window() : nullptr, dialog, std::move(answer));
    });
  }

  // Creates the windows that wait for the shown one to paint, once.
  void create_waiting_windows() {
    if (const auto from = std::exchange(waiting_from_, std::nullopt)) create_windows_from(*from);
  }

  void load_view(std::string_view label, std::function<void()> finished = {}) {
    if (!context_) make_context();
    if (gtk::WindowView* window = find(label))
      window->load(context_, settings_.automation && label == kMainWindow, std::move(finished));
    else if (finished)
      finished();
  }

  void make_context() {
    context_ = gtk::make_web_context(settings_.application_id, settings_.pages, *hub_);
    gtk::handle_downloads(context_, [this](FileDialog dialog, gtk::DialogAnswer answer) {
      ask_file(std::move(dialog), std::move(answer));
    });
#if KALVEX_TEST_HOOKS
    if (settings_.automation) {
      gtk::allow_automation(context_, *settings_.automation, [this]() -> WebKitWebView* {
        // The driver asks at once; main need not wait for the splash then.
        create_waiting_windows();
        gtk::WindowView* main = find(kMainWindow);
        return main ? main->view() : nullptr;
      });
    }
#endif
  }

  void wake(std::string_view window) {
    gtk::post([this, label = std::string(window)] {
      std::vector<std::string> messages = hub_->take_outgoing(label);
      if (gtk::WindowView* view = find(label)) view->deliver(messages);
    });
  }

  template <class Action>
  void on_window(std::string_view label, Action action) {
    gtk::post([this, label = std::string(label), action] {
      if (gtk::WindowView* window = find(label)) action(*window);
    });
  }

  gtk::WindowView* find(std::string_view label) {
    const auto it = windows_.find(label);
    return it != windows_.end() && it->second->alive() ? it->second.get() : nullptr;
  }

  void forget(const std::string& label) {
    const auto it = windows_.find(label);
    if (it != windows_.end() && !it->second->alive()) windows_.erase(it);
  }

  ShellSettings settings_;
  std::shared_ptr<ViewHub> hub_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<gtk::WindowView>, std::less<>> windows_;
  std::function<void()> on_ready_;
  std::size_t next_window_ = 0;
  std::optional<std::size_t> waiting_from_;
  std::optional<int> exit_code_;
};

}  // namespace

std::unique_ptr<Shell> make_gtk_shell(ShellSettings settings) {
  return std::make_unique<GtkShell>(std::move(settings));
}

}  // namespace kalvex::shell

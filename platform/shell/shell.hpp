#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>  // std::move_only_function
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "platform/runtime/oneshot.hpp"
#include "platform/shell/call.hpp"
#include "platform/shell/menu.hpp"
#include "platform/shell/view_hub.hpp"

// The desktop shell as the application sees it: windows named by label, each
// with one view of a page of our origin, IPC through the view hub, native file
// dialogs and the system opener. Two implementations: the GTK one
// (make_gtk_shell) and a headless twin for tests (headless.hpp).
//
// Threading contract:
// - run() is called once, on the process's main thread; it runs the event
//   loop there. The loop owns every window, view and dialog.
// - on_ready, every closure given to post_to_main, every message a page sends
//   (and so every synchronous command) runs on the main thread.
// - Everything else may be called from any thread: post_to_main, exit, the
//   window operations (carried out later on the main thread), emit, the view
//   hub's replies and channel messages, open, show_file_dialog.
// - show_file_dialog answers through its OneShot once the user has chosen; it
//   must not be awaited on the main thread (the dialog runs there), so
//   commands that ask for a file are asynchronous tasks.
namespace kalvex::shell {

// One window as the application context defines it. Sizes in logical pixels;
// a minimum of 0 is "not set".
struct WindowDef {
  std::string label;  // "splash", "main"
  std::string url;    // page of our origin, relative: "index.html"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = true;
  bool visible = true;
  bool maximized = false;
  bool decorations = true;
  bool resizable = true;
  bool always_on_top = false;
  // False: the view draws without accelerated compositing, so its first
  // frame comes at once instead of after the GPU set-up (about a second on
  // a software renderer). For small static pages such as the splash.
  bool composited = true;
};

enum class DialogKind { OpenFile, OpenFiles, OpenFolder, OpenFolders, Save };

struct FileFilter {
  std::string name;                   // "Kart yazılımı (PKCS#11)"
  std::vector<std::string> patterns;  // glob patterns: "*.so", "*.so.*"
};

// A native file dialog, parented to the window "main" when it exists and
// `parented` asks for it.
struct FileDialog {
  DialogKind kind = DialogKind::OpenFile;
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_name;  // Save only
  bool parented = true;
};

// The user's choice: one path (several for OpenFiles), none when cancelled. A
// dialog that fails closes its OneShot without a value.
using DialogChoice = std::vector<std::filesystem::path>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs the event loop on the calling (main) thread: creates the windows in
  // their order, then calls on_ready once. Returns the exit code when exit()
  // was asked for, or 0 when the last window has closed.
  virtual int run(const std::function<void()>& on_ready) = 0;
  virtual void post_to_main(std::move_only_function<void()> task) = 0;
  // Ends the event loop with this code; closures already posted still run.
  virtual void exit(int code) = 0;

  // A window that does not exist (never created or already closed) is
  // skipped; failures are not reported, the callers ignore them anyway.
  virtual void show_window(std::string_view label) = 0;
  virtual void focus_window(std::string_view label) = 0;
  virtual void close_window(std::string_view label) = 0;

  virtual runtime::OneShot<DialogChoice>::Receiver show_file_dialog(FileDialog dialog) = 0;

  // Hands a link or a path to the system opener and waits for it; a failed
  // start or a non-zero exit is the error text.
  virtual std::expected<void, std::string> open(std::string_view target) = 0;

  // Sets the application's menu bar once, on the main thread (from on_ready);
  // `on_click` gets the chosen items. The GTK shell exports it as the
  // application's menu; its windows do not draw it, the page draws its own.
  virtual std::expected<void, std::string> install_menu(MenuBar bar, MenuHandler on_click) = 0;

  // Starts `program` with this process's arguments, then ends the event loop
  // with 0, as exit(0) does; called on the main thread. The error: the
  // program could not be started, and nothing ends. The headless twin starts
  // nothing and only ends.
  virtual std::expected<void, std::string> restart(const std::filesystem::path& program) = 0;

  // Calls, replies, channels, listeners and events of the views.
  virtual ViewHub& views() = 0;
  // Sends an event to every view listening for it at this moment.
  virtual void emit(std::string_view name, const Json& payload) { views().emit(name, payload); }
};

// One response of our origin's scheme.
struct WebResource {
  std::string content_type;
  Bytes body;
  std::optional<std::string> content_security_policy;  // pages only
};

// Answers a request of a view for `path` under our origin ("/index.html");
// an error text (the page cannot be read: a defect of the build) fails the
// request. Called on the main thread.
using PageSource = std::function<std::expected<WebResource, std::string>(std::string_view path)>;

// What the GTK shell is built from. Fields are added here as the shell needs
// them; the application fills them in app/main.
struct ShellSettings {
  std::string application_id;      // the bundle identifier
  std::vector<WindowDef> windows;  // created in this order
  PageSource pages;                // serves our origin
  // The default icon of every window: 32 x 32 unencoded 8-bit RGBA rows
  // (4,096 bytes); empty for none.
  ByteView window_icon = {};
  // A success value longer than this goes to the page by one-time fetch.
  // None do by default: in WebKitGTK one evaluation carries a 20 MiB reply
  // in about half the time its fetch from our scheme takes.
  std::size_t blob_threshold = SIZE_MAX;
  // Test builds started with --automation: WebKitWebDriver may drive the
  // view of the window "main", told this name and version of the program.
  struct Automation {
    std::string name;
    std::string version;
  };
  std::optional<Automation> automation = std::nullopt;
};

// Defined by the GTK implementation (platform/shell/gtk).
std::unique_ptr<Shell> make_gtk_shell(ShellSettings settings);

}  // namespace kalvex::shell

/*
 * Bodies for the window, link and diagnostics commands, which act mainly through the shell in
 * in.app. Those with nothing to report answer nullptr, the link commands pass their result through
 * answer(), and the log directory body unwraps its result by hand.
 */
#include "app/commands/diagnostics/diagnostics_commands.hpp"
#include "app/commands/window/links.hpp"
#include "app/commands/window/start_handshake.hpp"
#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch::bodies {

Outcome app_ready(Invocation& in) {
  // Takes the shared app_ready state along with the shell, because the command both records
  // readiness and shows the window.
  commands::window::mark_ready_and_show(in.app.shell, in.app.state.app_ready);
  return nullptr;
}

Outcome close_splash(Invocation& in) {
  in.app.shell.close_window(commands::window::kSplashWindow);
  return nullptr;
}

Outcome app_version(Invocation& in) { return in.app.version; }

Outcome exit_app(Invocation& in) {
  in.app.shell.exit(0);
  return nullptr;
}

Outcome open_external(Invocation& in) {
  return answer(commands::window::open_external(in.app.shell, in.args.text("url").value()));
}

Outcome open_driver_url(Invocation& in) {
  return answer(commands::window::open_driver_url(in.app.shell, in.args.text("url").value()));
}

Outcome open_log_dir(Invocation& in) {
  const auto path = commands::diagnostics::open_log_dir(in.app.shell);
  // The error is passed on as it is; the success branch below answers with the path that was
  // opened.
  if (!path) return std::unexpected(path.error());
  return *path;
}

Outcome log_client_error(Invocation& in) {
  // Only the message is required. Stack, URL, line and column stay empty optionals when the page
  // did not send them, so partial reports are accepted.
  commands::diagnostics::log_client_error({
      .message = in.args.text("message").value(),
      .stack = in.args.optional_text("stack").value(),
      .url = in.args.optional_text("url").value(),
      .line = in.args.optional_u32("line").value(),
      .col = in.args.optional_u32("col").value(),
  });
  return nullptr;
}

}  // namespace kalvex::dispatch::bodies

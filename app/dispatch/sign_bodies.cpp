/*
 * Connects the PDF commands to the shell: bodies unwrap arguments, supply dialogs as callbacks and
 * pass ready JSON text back as JsonText. Signing is the long path: the request record leaves the
 * payload, is parsed and wiped, then sign_pdf runs with a SignServices bundle that reaches the
 * session, token worker, progress channel, save dialog, gate and timestamp proxy.
 */
#include <fmt/format.h>

#include "app/auth/service_address.hpp"
#include "app/commands/sign/logos.hpp"
#include "app/commands/sign/open_pdf.hpp"
#include "app/commands/sign/preview.hpp"
#include "app/commands/sign/sign_pdf.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/file_dialog.hpp"
#include "app/dispatch/payload_wipe.hpp"
#include "app/presign_gate/gate.hpp"
#include "app/tsa_proxy/bt_fetch.hpp"
#include "core/appearance/policy_json.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace sign = commands::sign;

Outcome answer_text(std::expected<std::string, std::string> result) {
  if (!result) return std::unexpected(Json(std::move(result.error())));
  return JsonText(std::move(*result));
}

// Wraps a proxy failure as TsFetchFailure, the error type the signing code expects, and otherwise
// moves the fetched response out.
sign::TsrFetch proxy_timestamp(const auth::ServiceAddress& service, const SecretBuffer& token,
                               ByteView data) {
  auto fetched = tsa_proxy::fetch_bt_tsr(service, token, data);
  if (!fetched)
    return std::unexpected(sign::TsFetchFailure::from_proxy(std::move(fetched.error())));
  return std::move(*fetched);
}

}  // namespace

Outcome sign_pdf(Invocation& in) {
  // Out of the payload, so that the PIN the reader takes is in no other copy.
  Json record = take_record(in.payload, "request");
  json::Value request_value(record);
  // take_record() moved the record out of the payload, so the dispatcher's later wipe cannot reach
  // it and it has to be wiped here. Doing so before the read means a refused request leaves a
  // wiped record too.
  wipe_strings(record);
  auto request = sign::read_sign_request(request_value);
  if (!request) {
    return std::unexpected(Json(
        fmt::format("invalid args `request` for command `{}`: {}", in.command, request.error())));
  }
  const shell::ChannelSink progress = in.reply.channel(in.args.channel("progress").value());
  auth::SessionManager& session = *in.app.state.session;
  // The save dialog callback borrows the invocation by reference, so it must not be kept past this
  // body's return; the session and token worker live as long as the process.
  sign::SignServices services{
      .logged_in = [&session] { return session.session_status().logged_in; },
      .access_token = [&session] { return session.access_token(); },
      .refresh_access_token = [&session] { return session.refresh_access_token(); },
      .token_worker = in.app.state.token_worker,
      // The session manager was built from the same address, so it is usable.
      .service = auth::service_address().value_or(auth::ServiceAddress{}),
      .progress =
          [progress](sign::SignStep step) {
            (void)progress.send(Json::parse(sign::progress_json(step)));
          },
      .save_dialog = [&in](std::string_view proposed) -> sign::DialogAnswer {
        shell::FileDialog dialog;
        dialog.kind = shell::DialogKind::Save;
        dialog.default_name = proposed;
        dialog.filters = {{"PDF Belgesi", {"*.pdf"}}};
        return ask_local_path(in, std::move(dialog), kSaveDialogClosed);
      },
      .gate = presign_gate::collect_and_evaluate,
      .fetch_proxy_tsr = proxy_timestamp};
  auto outcome = sign::sign_pdf(std::move(*request), services);
  if (!outcome) return std::unexpected(Json(std::move(outcome.error())));
  return JsonText(sign::outcome_json(*outcome));
}

Outcome open_pdf(Invocation& in) {
  // Handed over as a callback so that sign::open_pdf() decides whether a dialog is shown at all.
  const sign::OpenPdfDialog dialog = [&in]() -> sign::DialogAnswer {
    shell::FileDialog request;
    request.kind = shell::DialogKind::OpenFile;
    request.filters = {{"PDF Belgesi", {"*.pdf", "*.PDF"}}};
    return ask_local_path(in, std::move(request), kOpenDialogClosed);
  };
  return answer_text(sign::open_pdf(in.args.optional_text("path").value(), dialog));
}

Outcome store_signature_logo(Invocation& in) {
  return answer(sign::store_signature_logo(in.args.text("pngBase64").value()));
}

Outcome preview_appearance(Invocation& in) {
  // The dispatcher has checked only that the argument can be read as a record; its fields are
  // judged here, and the refusal names the argument and command.
  auto policy = appearance::policy_from_value(json::Value(in.args.object("policy").value()));
  if (!policy) {
    return std::unexpected(Json(fmt::format("invalid args `policy` for command `{}`: {}",
                                            in.command, appearance::display(policy.error()))));
  }
  return answer(sign::preview_appearance(*policy, in.args.number("widthPt").value(),
                                         in.args.number("heightPt").value()));
}

}  // namespace kalvex::dispatch::bodies

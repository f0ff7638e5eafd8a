#include <fmt/format.h>

#include "app/commands/sign/logos.hpp"
#include "app/commands/sign/open_pdf.hpp"
#include "app/commands/sign/preview.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/file_dialog.hpp"
#include "core/appearance/policy_json.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace sign = commands::sign;

constexpr std::string_view kOpenDialogClosed = "Dosya seçme penceresi beklenmedik şekilde kapandı";

Outcome answer_text(std::expected<std::string, std::string> result) {
  if (!result) return std::unexpected(Json(std::move(result.error())));
  return JsonText(std::move(*result));
}

}  // namespace

Outcome open_pdf(Invocation& in) {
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
  auto policy = appearance::policy_from_value(json::Value(in.args.object("policy").value()));
  if (!policy) {
    return std::unexpected(Json(fmt::format("invalid args `policy` for command `{}`: {}",
                                            in.command, appearance::display(policy.error()))));
  }
  return answer(sign::preview_appearance(*policy, in.args.number("widthPt").value(),
                                         in.args.number("heightPt").value()));
}

}  // namespace kalvex::dispatch::bodies

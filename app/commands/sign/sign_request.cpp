/*
 * Converts the page's JSON request into a SignPdfRequest and translates between level names and
 * TargetLevel. read_sign_request gathers problems in the FieldReader and checks for them once at
 * the end, so a partly filled request is never returned. The level stays plain text at this stage;
 * requested_level judges it later, when the signing run starts.
 */
#include "app/commands/sign/sign_request.hpp"

#include <fmt/format.h>

#include <array>

#include "core/appearance/policy_json.hpp"
#include "core/templates/field_reader.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::sign {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::sign"};

// Indexed by the value of TargetLevel, so the order here must match the enum's; a new level needs
// its place in both.
constexpr std::array<std::string_view, 4> kLevelNames = {"B-B", "B-T", "B-LT", "B-LTA"};

// Holds all the keys that read_sign_request asks for; keep the two in step.
constexpr std::array<std::string_view, 11> kRequestKeys = {"pdf_path",
                                                           "field",
                                                           "appearance",
                                                           "cert_thumbprint",
                                                           "expected_sha256",
                                                           "level",
                                                           "archive_tsa_url",
                                                           "timestamp_source",
                                                           "confirm_final_try",
                                                           "confirm_revocation_unavailable",
                                                           "pin"};

// The placement reader's error in the words of the request's other readers.
std::string placement_error_text(const json::Error& e) {
  // Only the missing-key case is reworded; other kinds keep the JSON reader's text.
  if (e.kind == json::ErrorKind::MissingKey) return fmt::format("missing field `{}`", e.key);
  return json::display(e);
}

}  // namespace

std::string_view level_text(TargetLevel level) {
  return kLevelNames[static_cast<std::size_t>(level)];
}

std::expected<TargetLevel, std::string> requested_level(const std::optional<std::string>& text) {
  if (!text) return TargetLevel::Bb;
  // The index of the match is the level: "B-LT" is found at 2 and becomes Blt, while "b-lt"
  // matches nothing and is refused.
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    if (*text == kLevelNames[i]) return static_cast<TargetLevel>(i);
  }
  kLog.warn(fmt::format("unsupported requested level: {}", *text));
  return std::unexpected("Bu imza türü henüz desteklenmiyor.");
}

std::expected<SignPdfRequest, std::string> read_sign_request(json::Value& value) {
  templates::FieldReader reader(value, "SignPdfRequest", kRequestKeys);
  SignPdfRequest request;
  request.pdf_path = reader.text("pdf_path");
  // The placement is parsed only while the reader has no error, so a later problem does not
  // compete with the one found first. The appearance below follows the same rule.
  if (const json::Value* field = reader.required("field"); field && !reader.error()) {
    auto placement = pades::read_placement_input(*field);
    if (placement) {
      request.field = std::move(*placement);
    } else {
      reader.fail({placement_error_text(placement.error())});
    }
  }
  if (const json::Value* policy = reader.required("appearance"); policy && !reader.error()) {
    auto read = appearance::policy_from_value(*policy);
    if (read) {
      request.appearance = std::move(*read);
    } else {
      reader.fail({appearance::display(read.error())});
    }
  }
  request.cert_thumbprint = reader.text("cert_thumbprint");
  request.expected_sha256 = reader.optional_text("expected_sha256");
  request.level = reader.optional_text("level");
  request.archive_tsa_url = reader.optional_text("archive_tsa_url");
  // The member is passed on even when the page left it out, so the deserializer decides what
  // absence means; an empty result keeps the proxy as the source.
  if (auto source = timestamp::deserialize_timestamp_source(reader.member("timestamp_source"))) {
    request.timestamp_source = std::move(*source);
  } else {
    reader.fail({std::move(source.error())});
  }
  request.confirm_final_try = reader.flag("confirm_final_try");
  request.confirm_revocation_unavailable = reader.flag("confirm_revocation_unavailable");
  // Needs the mutable value, not just the reader, because the PIN's text is wiped inside the JSON
  // itself. It runs before the error check, so an earlier error does not skip it.
  request.pin = templates::take_secret_text(reader, value, "pin");
  if (reader.error()) return std::unexpected(reader.error()->message);
  return request;
}

}  // namespace kalvex::commands::sign

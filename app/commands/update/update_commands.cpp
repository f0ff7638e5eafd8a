/*
 * Translates between the page's JSON and the Updater, which does the checking and installing. A
 * check always gives a status object: "available", "up_to_date" or "error". An install gives its
 * failure as an error text instead and reports progress through `emit` while it runs. A null
 * updater is allowed in all three entry points.
 */
#include "app/commands/update/update_commands.hpp"

#include <fmt/format.h>

#include "base/text.hpp"

namespace kalvex::commands::update {
namespace {

constexpr std::string_view kNoUpdater = "bu süreçte güncelleyici yok";

std::string updater_unavailable(std::string_view why) {
  return fmt::format("Güncelleyici başlatılamadı ({}).", why);
}

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json available(const kalvex::update::Manifest& offer) {
  std::optional<std::string> notes;
  if (offer.notes) {
    const std::string_view trimmed = text::trim(*offer.notes);
    // Notes of nothing but white space become null, the same as missing notes.
    if (!trimmed.empty()) notes = std::string(trimmed);
  }
  Json status = Json::object();
  status["status"] = "available";
  status["version"] = offer.version_text;
  status["notes"] = optional_text(notes);
  status["date"] = optional_text(offer.date);
  return status;
}

Json error_status(std::string message) {
  Json status = Json::object();
  status["status"] = "error";
  status["message"] = std::move(message);
  return status;
}

}  // namespace

Json check_for_update(Updater* updater) {
  if (updater == nullptr) return error_status(updater_unavailable(kNoUpdater));
  // A configuration that failed to load is reported with its own reason before any request is
  // made.
  if (!updater->config()) return error_status(updater_unavailable(updater->config().error()));
  const CheckResult answer = updater->check();
  // Handed over before the branches below, so an error or an empty answer reaches the updater too,
  // not just an offer.
  updater->remember_answer(answer);
  if (!answer) {
    return error_status(fmt::format("Güncelleme sunucusuna ulaşılamadı ({}).", answer.error()));
  }
  // `answer` holds the error level and `*answer` the offer level, so the error must be ruled out
  // first.
  if (!*answer) return Json{{"status", "up_to_date"}};
  return available(**answer);
}

std::expected<Json, std::string> install_update(
    Updater* updater, const std::function<void(std::string_view, const Json&)>& emit) {
  if (updater == nullptr) return std::unexpected(updater_unavailable(kNoUpdater));
  const auto installed = updater->install([&](const kalvex::update::ProgressReport& report) {
    Json progress = Json::object();
    progress["downloaded"] = report.downloaded;
    // The key is always present; null means the total size is not known.
    progress["total"] = report.total ? Json(*report.total) : Json(nullptr);
    emit("update://progress", progress);
  });
  if (!installed) return std::unexpected(installed.error());
  // Success without a path gives null; with one, the path is returned under "opened".
  if (!*installed) return Json(nullptr);
  return Json{{"opened", (*installed)->string()}};
}

std::filesystem::path restart_program(const Updater* updater) {
  // On Linux this link names the executable of the running process, so there is a path even
  // without an updater.
  return updater != nullptr ? updater->restart_program() : std::filesystem::path("/proc/self/exe");
}

}  // namespace kalvex::commands::update

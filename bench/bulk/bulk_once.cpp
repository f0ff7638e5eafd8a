// bulk_once: one bulk_sign at B-B of every PDF in DIR, as the command runs it
// (token worker, listing child, held session in a sign-worker, PIN re-read
// between files, the orchestrator's preparation window, outputs, report and
// audit lines), for timing the whole process under /usr/bin/time -v. Signed
// in is stood in for and the certificate gate is off (it would reach the
// network); the token is MODULE's certificate THUMBPRINT. The signer's slot
// comes from a template this program saves in HOME's data directory, with the
// built-in emblem when "emblem" is given. With "discard" each output is
// deleted once it is reported, so that large runs need no disk for them.
//
// Prints one JSON line of figures, in milliseconds from the run's events:
// `run_ms` from `started` to `finished`, `begin_ms` the token's login,
// `first_prep_ms` from the login's end to the first file's `file_started`
// (the preparation the token waits for), and `loop_ms` the mean time per file
// from the first `file_started` to the last file's outcome.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/commands/bulk_sign/bulk_sign.hpp"
#include "app/startup/child_modes.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/bulk/folder_scan.hpp"
#include "core/templates/model.hpp"
#include "core/templates/record_store.hpp"
#include "platform/thread/available_parallelism.hpp"

namespace kalvex::bench {
namespace {

namespace fs = std::filesystem;
namespace events = kalvex::bulk::events;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kTemplateId = "bench";

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One signer's slot at the top right of page 1, as the template editor saves it.
bool save_template(bool emblem) {
  const auto data_dir = app_dirs::app_data_dir();
  if (!data_dir) return false;
  const json::Value value = {
      {"id", std::string(kTemplateId)},
      {"name", "Toplu"},
      {"pages", json::Value::array({{{"page", 0u}, {"w", 612}, {"h", 792}}})},
      {"slots",
       json::Value::array({{{"slot_id", "s1"},
                            {"role_name", "Onaylayan"},
                            {"page", 0u},
                            {"rect_fraction", {{"x", 0.55}, {"y", 0.8}, {"w", 0.35}, {"h", 0.1}}},
                            {"appearance",
                             {{"title", "İmza"},
                              {"text_lines", json::Value::array()},
                              {"layout", "image-left"},
                              {"image_ratio", 40u},
                              {"border", true},
                              {"show_emblem", emblem}}}}})}};
  auto record = templates::template_from_value(value);
  if (!record) {
    std::fprintf(stderr, "bulk_once: template: %s\n", record.error().message.c_str());
    return false;
  }
  return templates::template_store_in(*data_dir).save(*record).has_value();
}

// The instants the figures are taken from; events come from the run's one
// thread, the login's end from the token worker's.
struct Timeline {
  Clock::time_point started, first_file, last_outcome, finished;
  std::atomic<Clock::rep> begin_started{0}, begin_ended{0};
  std::uint64_t outcomes = 0;
};

// The real token operations, listing only MODULE and timing the login.
worker::TokenOps token_ops(const fs::path& module, Timeline& timeline) {
  worker::TokenOps ops = worker::TokenOps::real();
  ops.list = [module] {
    worker::ListingOptions options;
    options.modules =
        std::vector<pkcs11::discovery::DetectedModule>{{module, pkcs11::ModuleVendor::Unknown}};
    return worker::list_certs_via_subprocesses(options);
  };
  ops.begin_session = [&timeline, begin = std::move(ops.begin_session)](
                          const fs::path& path, ByteView ckaid, const SecretBuffer& pin) {
    timeline.begin_started = Clock::now().time_since_epoch().count();
    auto session = begin(path, ckaid, pin);
    timeline.begin_ended = Clock::now().time_since_epoch().count();
    return session;
  };
  return ops;
}

void note(Timeline& timeline, const events::BatchEvent& event, bool discard) {
  const auto now = Clock::now();
  if (std::holds_alternative<events::Started>(event)) timeline.started = now;
  if (std::holds_alternative<events::Finished>(event)) timeline.finished = now;
  if (std::holds_alternative<events::FileStarted>(event) &&
      timeline.first_file == Clock::time_point{}) {
    timeline.first_file = now;
  }
  const bool outcome = std::holds_alternative<events::FileSucceeded>(event) ||
                       std::holds_alternative<events::FileFailed>(event) ||
                       std::holds_alternative<events::FileSkipped>(event);
  if (outcome) {
    timeline.last_outcome = now;
    ++timeline.outcomes;
  }
  if (const auto* done = std::get_if<events::FileSucceeded>(&event); done && discard) {
    std::error_code ignored;
    fs::remove(fs::path(done->output), ignored);
  }
  if (const auto* aborted = std::get_if<events::BatchAborted>(&event)) {
    std::fprintf(stderr, "bulk_once: aborted: %s %s\n", aborted->code.c_str(),
                 aborted->reason_tr.c_str());
  }
}

Clock::time_point at(Clock::rep ticks) { return Clock::time_point(Clock::duration(ticks)); }

void print_figures(const commands::bulk::BulkSignSummary& summary, const Timeline& timeline) {
  const double run_ms = ms_between(timeline.started, timeline.finished);
  const double loop_ms = timeline.outcomes == 0
                             ? 0
                             : ms_between(timeline.first_file, timeline.last_outcome) /
                                   static_cast<double>(timeline.outcomes);
  std::printf(
      "{\"files\":%llu,\"ok\":%llu,\"failed\":%llu,\"w\":%zu,\"run_ms\":%.1f,"
      "\"files_per_s\":%.1f,\"begin_ms\":%.1f,\"first_prep_ms\":%.1f,\"loop_ms\":%.2f}\n",
      static_cast<unsigned long long>(timeline.outcomes),
      static_cast<unsigned long long>(summary.ok), static_cast<unsigned long long>(summary.failed),
      thread::available_parallelism(), run_ms,
      run_ms > 0 ? 1000.0 * static_cast<double>(timeline.outcomes) / run_ms : 0.0,
      ms_between(at(timeline.begin_started), at(timeline.begin_ended)),
      ms_between(at(timeline.begin_ended), timeline.first_file), loop_ms);
}

int run(const fs::path& module, const std::string& thumbprint, std::string pin, const fs::path& dir,
        bool emblem, bool discard) {
  if (!save_template(emblem)) {
    std::fputs("bulk_once: cannot save the template (is HOME set?)\n", stderr);
    return 1;
  }
  Timeline timeline;
  worker::TokenWorker worker(token_ops(module, timeline));
  std::atomic<bool> running{false};
  kalvex::bulk::CancelFlag cancel;
  const fs::path picked[] = {dir};
  commands::bulk::BulkSignArgs args;
  args.file_paths = kalvex::bulk::scan::collect_pdf_paths(picked);
  args.template_id = std::string(kTemplateId);
  args.role_name = "Onaylayan";
  args.cert_thumbprint = thumbprint;
  args.pin = SecretBuffer::take(std::move(pin));
  args.confirm_revocation_unavailable = true;
  commands::bulk::BulkSignServices services{
      .running = running,
      .cancel = cancel,
      .logged_in = [] { return true; },
      .token_worker = worker,
      .signer_mode = kalvex::bulk::orchestrator::SignerMode::PersistentSession,
      .send = [&timeline,
               discard](const events::BatchEvent& event) { note(timeline, event, discard); },
      .gate =
          [](ByteView, const std::vector<Bytes>&, std::int64_t) {
            presign_gate::GateResult off;
            off.disabled = true;
            return off;
          },
      .session_tokens = nullptr,
      .load_credential = nullptr,
      .peers = {}};
  const auto summary = commands::bulk::bulk_sign(std::move(args), services);
  if (!summary) {
    std::fprintf(stderr, "bulk_once: %s\n", summary.error().c_str());
    return 3;
  }
  print_figures(*summary, timeline);
  return summary->aborted_code ? 4 : 0;
}

}  // namespace
}  // namespace kalvex::bench

int main(int argc, char** argv) {
  // The token worker runs this program as its listing child.
  if (const auto code = kalvex::startup::run_child_mode(argc, argv)) return *code;
  const std::vector<std::string_view> extra(argv + std::min(argc, 5), argv + argc);
  if (argc < 5) {
    std::fputs("usage: bulk_once MODULE THUMBPRINT PIN DIR [emblem] [discard]\n", stderr);
    return 2;
  }
  const auto has = [&extra](std::string_view word) {
    return std::find(extra.begin(), extra.end(), word) != extra.end();
  };
  return kalvex::bench::run(argv[1], argv[2], argv[3], argv[4], has("emblem"), has("discard"));
}

// sign_once: one sign_pdf at B-B of IN.pdf into OUT.pdf, as the command runs
// it (token worker, listing child, sign-worker, gate, saving), for timing
// the whole process under /usr/bin/time -v. Signed in and the save dialog
// are stood in for; the token is the one the environment's module
// configuration names, the certificate the one in SIGNER.der (its thumbprint
// is computed here, so the only listing is the command's own). Prints the
// share of the gate and of the token in milliseconds as one JSON line (the
// token: listing, PIN flags, signature).
#include <chrono>
#include <cstdio>
#include <string>

#include "app/commands/sign/sign_pdf.hpp"
#include "app/presign_gate/gate.hpp"
#include "app/startup/child_modes.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::bench {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The real token operations, each timed into `spent`.
worker::TokenOps timed_token_ops(double& spent) {
  worker::TokenOps ops = worker::TokenOps::real();
  auto timed = [&spent](auto op) {
    return [&spent, op = std::move(op)](auto&&... args) {
      const auto started = Clock::now();
      auto result = op(std::forward<decltype(args)>(args)...);
      spent += ms_since(started);
      return result;
    };
  };
  ops.list = timed(std::move(ops.list));
  ops.sign = timed(std::move(ops.sign));
  ops.read_pin_flags = timed(std::move(ops.read_pin_flags));
  return ops;
}

int run(const std::string& in, const std::string& out, const std::string& pin,
        const std::string& signer_der) {
  const auto der = file::read_all(signer_der);
  if (!der) {
    std::fprintf(stderr, "sign_once: %s: %s\n", signer_der.c_str(), der.error().text.c_str());
    return 1;
  }
  double token_ms = 0;
  worker::TokenWorker worker(timed_token_ops(token_ms));
  json::Value request_json = {
      {"pdf_path", in},
      {"field",
       {{"page", 0u},
        {"rect_fraction", {{"x", 0.55}, {"y", 0.85}, {"w", 0.35}, {"h", 0.08}}},
        {"page_geom", {{"wm", 612}, {"hm", 792}, {"rotate", 0u}, {"llx", 0}, {"lly", 0}}}}},
      {"appearance",
       {{"text_lines", json::Value::array()},
        {"layout", "image-left"},
        {"image_ratio", 40u},
        {"border", true},
        {"show_emblem", false},
        {"show_legal_note", false},
        {"title", "İmza"}}},
      {"cert_thumbprint", hex::encode(crypto::sha256(*der))},
      {"confirm_revocation_unavailable", true},
      {"pin", pin}};
  auto request = commands::sign::read_sign_request(request_json);
  if (!request) {
    std::fprintf(stderr, "sign_once: %s\n", request.error().c_str());
    return 2;
  }
  double gate_ms = 0;
  commands::sign::SignServices services{
      .logged_in = [] { return true; },
      .access_token = [] { return std::optional<SecretBuffer>(); },
      .refresh_access_token = [] { return std::optional<SecretBuffer>(); },
      .token_worker = worker,
      .service = {},
      .progress = nullptr,
      .save_dialog = [&out](std::string_view) -> commands::sign::DialogAnswer {
        return std::filesystem::path(out);
      },
      .gate =
          [&gate_ms](ByteView leaf, const std::vector<Bytes>& pool, std::int64_t now) {
            const auto started = Clock::now();
            auto result = presign_gate::collect_and_evaluate(leaf, pool, now);
            gate_ms = ms_since(started);
            return result;
          },
      .fetch_proxy_tsr = nullptr};
  const auto command_started = Clock::now();
  const auto outcome = commands::sign::sign_pdf(std::move(*request), services);
  const double command_ms = ms_since(command_started);
  if (!outcome) {
    std::fprintf(stderr, "sign_once: %s\n", outcome.error().c_str());
    return 3;
  }
  std::printf("{\"outcome\":%s,\"gate_ms\":%.1f,\"token_ms\":%.1f,\"command_ms\":%.1f}\n",
              commands::sign::outcome_json(*outcome).c_str(), gate_ms, token_ms, command_ms);
  return 0;
}

}  // namespace
}  // namespace kalvex::bench

int main(int argc, char** argv) {
  // The token worker runs this program as its listing child.
  if (const auto code = kalvex::startup::run_child_mode(argc, argv)) return *code;
  if (argc != 5) {
    std::fputs("usage: sign_once IN.pdf OUT.pdf PIN SIGNER.der\n", stderr);
    return 2;
  }
  return kalvex::bench::run(argv[1], argv[2], argv[3], argv[4]);
}

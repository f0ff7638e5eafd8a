/*
 * Runs one child process per module and merges the certificate lists they print into a single
 * listing, with a route for each thumbprint. For each module, list_one spawns the child, waits for
 * it within the limit and hands its standard output to parse_list_output. An error goes to
 * report_failure and the loop moves on to the next module. The answered flag is set in two places:
 * by list_one on a timeout and by the loop after a parsed list.
 */
#include "core/worker/listing.hpp"

#include <fmt/format.h>

#include <mutex>
#include <set>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "core/pkcs11/error.hpp"
#include "core/token_child/protocol.hpp"
#include "core/worker/child_wait.hpp"
#include "core/worker/list_child.hpp"
#include "platform/log/log.hpp"
#include "platform/process/child.hpp"

namespace kalvex::worker {
namespace {

using pkcs11::PkcsError;
using pkcs11::discovery::DetectedModule;

constexpr log::Logger kLog{"kalvex_qes_core::worker"};

// The debug format quotes and escapes the path, so a line break in a file name cannot split a log
// line.
std::string quoted(const std::filesystem::path& path) {
  return fmt::format("{:?}", utf8::lossy(path.native()));
}

// Code 3 reads "Some(3)"; a child that ended without an exit code reads "None".
std::string exit_code_text(const process::ExitStatus& status) {
  return status.code ? fmt::format("Some({})", *status.code) : "None";
}

// The module's certificates, or the error that fails it. A child that runs
// out of time counts as a module that answered with no token.
std::expected<std::vector<pkcs11::CertInfo>, PkcsError> list_one(const DetectedModule& module,
                                                                 const ListingOptions& options,
                                                                 bool& answered) {
  auto executable = options.executable ? IoResult<std::filesystem::path>(*options.executable)
                                       : process::current_executable();
  if (!executable) {
    return std::unexpected(PkcsError::der_parse(
        fmt::format("current_exe unavailable for list subprocess: {}", executable.error().text)));
  }
  process::SpawnOptions spawn{*executable, {}, {}, false};
  spawn.env.emplace_back(std::string(token_child::kListCertsModuleVariable), module.path.string());
  spawn.env.emplace_back(std::string(token_child::kSignWorkerVariable), std::nullopt);
  auto child = process::Child::spawn(spawn);
  if (!child) {
    return std::unexpected(
        PkcsError::der_parse(fmt::format("spawn list subprocess: {}", child.error().text)));
  }
  const ChildWait outcome =
      wait_child_collecting(*child, options.limit, quoted(module.path) + " (list)");
  if (const auto* timed_out = std::get_if<ChildTimedOut>(&outcome)) {
    // The child flushes this marker once the module is loaded, so its presence means the listing
    // itself hung and its absence means the child got stuck earlier. It affects only the log text;
    // the result is the same either way.
    const bool loaded =
        timed_out->out.view().find(token_child::kModuleLoadedMarker) != std::string::npos;
    kLog.warn(
        "list subprocess for {} timed out after {}s (module_loaded_sentinel={}) — a driver "
        "`discover_modules()` found on disk that hangs is present but blocked on hardware; "
        "reporting NoTokenPresent (kart okuyucu yanıt vermiyor)",
        quoted(module.path), options.limit.count(), loaded);
    // The flag is set here because the caller sees an error and skips its own assignment. Without
    // this line, a run in which the sole module hangs would look as if no module had answered.
    answered = true;
    return std::unexpected(PkcsError::of(pkcs11::PkcsErrorKind::NoTokenPresent));
  }
  if (const auto* too_large = std::get_if<ChildOutputTooLarge>(&outcome)) {
    return std::unexpected(PkcsError::der_parse(output_too_large_text(
        fmt::format("list subprocess for {}", quoted(module.path)), *too_large)));
  }
  if (std::holds_alternative<ChildWaitFailed>(outcome)) {
    return std::unexpected(PkcsError::der_parse(
        fmt::format("list subprocess for {} wait failed", quoted(module.path))));
  }
  // The other outcomes have returned by now. std::get throws on a different alternative, so an
  // outcome added to ChildWait needs its own branch above.
  const auto& exited = std::get<ChildExited>(outcome);
  if (!exited.status.success()) {
    return std::unexpected(PkcsError::der_parse(fmt::format(
        "list subprocess for {} exited with code {}: {}", quoted(module.path),
        exit_code_text(exited.status),
        std::string(text::trim(utf8::lossy(exited.err.view()), text::kBlanksAndLineBreaks)))));
  }
  auto certs = parse_list_output(exited.out.bytes());
  if (!certs) return std::unexpected(PkcsError::der_parse(certs.error()));
  return std::move(*certs);
}

// Warn the first time a module fails in this process, debug afterwards.
void report_failure(const DetectedModule& module, const PkcsError& error) {
  // The set is shared by all listings in the process and is never emptied, so a module that
  // recovers and later fails again is still logged at debug level. The lock covers only the
  // insert, whose second member is true just for a path not seen before.
  static std::mutex mutex;
  static std::set<std::filesystem::path> warned;
  bool first;
  {
    std::lock_guard lock(mutex);
    first = warned.insert(module.path).second;
  }
  const auto vendor = pkcs11::value_name(module.vendor);
  if (first) {
    kLog.warn(
        "list subprocess for {} ({}) failed: {} — skipping (bu modül için sonraki tekrarlar "
        "debug seviyesinde)",
        quoted(module.path), vendor, display(error));
  } else {
    kLog.debug("list subprocess for {} ({}) failed again: {} — skipping", quoted(module.path),
               vendor, display(error));
  }
}

}  // namespace

std::expected<std::vector<pkcs11::CertInfo>, std::string> parse_list_output(ByteView out) {
  const std::string_view text = as_text(out);
  // The check covers the whole output, so a single bad byte outside the markers also fails the
  // module.
  if (!utf8::is_valid(text)) {
    return std::unexpected(
        fmt::format("list subprocess stdout not utf-8: invalid UTF-8 in {} bytes", out.size()));
  }
  const auto begin = text.find(token_child::kListBeginMarker);
  const auto end = text.rfind(token_child::kListEndMarker);
  // The npos tests come first because adding the marker size to npos would wrap round. The last
  // test keeps the length below from wrapping: with a 10-byte begin marker at 0, an end marker at
  // 4 is refused, while one at 10 passes and gives the JSON parser an empty text.
  if (begin == std::string_view::npos || end == std::string_view::npos ||
      end < begin + token_child::kListBeginMarker.size()) {
    return std::unexpected(
        fmt::format("list subprocess stdout missing markers (raw={} bytes)", out.size()));
  }
  const auto json_start = begin + token_child::kListBeginMarker.size();
  auto certs = pkcs11::cert_list_from_json(text.substr(json_start, end - json_start));
  if (!certs)
    return std::unexpected(fmt::format("list subprocess stdout parse: {}", certs.error()));
  return certs;
}

CertListing list_certs_via_subprocesses(const ListingOptions& options) {
  const auto modules = options.modules ? *options.modules : pkcs11::discovery::discover_modules();
  CertListing listing;
  // With no modules, answered stays false, which sets this case apart from a module that listed no
  // certificates.
  if (modules.empty()) {
    kLog.warn("no PKCS#11 middleware found on this system");
    return listing;
  }
  for (const DetectedModule& module : modules) {
    auto certs = list_one(module, options, listing.answered);
    if (!certs) {
      report_failure(module, certs.error());
      continue;
    }
    kLog.info("module {} at {} returned {} certs (subprocess)", pkcs11::value_name(module.vendor),
              quoted(module.path), certs->size());
    for (auto& cert : *certs) {
      // The first module to list a thumbprint keeps it: if modules A and B both report the same
      // certificate, its route points to A and B's copy is dropped. The route must be made before
      // the push below, which moves the certificate and its thumbprint away.
      const auto [it, added] = listing.routes.try_emplace(
          cert.thumbprint, CertRoute{module.path, cert.slot_id, module.vendor});
      if (added) listing.certificates.push_back(std::move(cert));
    }
    // An empty list counts too. Failures other than a timeout reach the continue above and leave
    // the flag as it was.
    listing.answered = true;
  }
  return listing;
}

}  // namespace kalvex::worker

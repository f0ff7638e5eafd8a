#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/pkcs11/discovery.hpp"
#include "core/worker/worker_handle.hpp"

// The bodies of the token and driver commands. Errors are the Turkish texts
// the page shows.
namespace kalvex::commands::token {

using Json = nlohmann::ordered_json;
using Discover = std::function<std::vector<pkcs11::discovery::DetectedModule>()>;

// Module discovery as the commands run it; tests pass their own.
Discover system_discovery();

// Every certificate on the tokens as a list of CertDto; a success is audited
// as list_certs.
std::expected<Json, std::string> list_certificates(worker::TokenWorker& worker);

// {middleware_found, middleware, token_present, cert_count}; never fails.
Json token_status(worker::TokenWorker& worker, const Discover& discover = system_discovery());

// Whether some discovered module loads: the listing answered with
// certificates or with "no token".
bool any_module_loads(worker::TokenWorker& worker, const Discover& discover);

// {modules: [{path, vendor}], anyFound, bitnessMismatch, readerServiceDown}.
// The dispatcher runs it on a blocking task and reports a failed task itself.
Json driver_status(worker::TokenWorker& worker, const Discover& discover = system_discovery());

// {os, arch} of this build.
Json host_platform();

}  // namespace kalvex::commands::token

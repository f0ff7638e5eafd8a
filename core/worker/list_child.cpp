/*
 * Loads one module, lists its certificates and reports to the parent process through markers and
 * JSON on standard output and through the exit code. The loaded marker is flushed before the
 * listing call, which may block, so a parent that gives up waiting can still tell whether the
 * module loaded.
 */
#include "core/worker/list_child.hpp"

#include <cstdio>
#include <string>

#include "core/pkcs11/certs.hpp"
#include "core/pkcs11/loader.hpp"
#include "core/token_child/protocol.hpp"

namespace kalvex::worker {
namespace {

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void put_line(std::FILE* stream, std::string_view text) {
  put(stream, text);
  put(stream, "\n");
  std::fflush(stream);
}

int print_list(std::string_view json) {
  put(stdout, token_child::kListBeginMarker);
  put(stdout, json);
  put(stdout, token_child::kListEndMarker);
  put_line(stdout, "");
  return token_child::kListExitOk;
}

}  // namespace

int run_list_certs_child(const std::filesystem::path& module) {
  auto loaded = pkcs11::loader::try_load(module, pkcs11::ModuleVendor::Unknown);
  if (!loaded) {
    put_line(stderr, "try_load failed: " + display(loaded.error()));
    return token_child::kListExitLoad;
  }
  // The module stays mapped until the process ends: some middleware does not
  // survive being unloaded while initialised.
  loaded->context.keep_loaded_for_process();
  put(stdout, token_child::kModuleLoadedMarker);
  std::fflush(stdout);

  auto certs = pkcs11::certs::list_certificates(*loaded);
  if (!certs) {
    // A missing token is an answer, not a failure: the parent gets an empty list and the OK exit
    // code, and so counts the module as answered.
    if (certs.error().kind == pkcs11::PkcsErrorKind::NoTokenPresent) return print_list("[]");
    put_line(stderr, "list_certificates failed: " + display(certs.error()));
    return token_child::kListExitList;
  }
  return print_list(pkcs11::cert_list_json(*certs));
}

}  // namespace kalvex::worker

#include "platform/http/trust_store.hpp"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <string>

namespace kalvex::http {
namespace {

// The checks libcurl sets on the stores it fills itself, so a connection
// verifies the same way with ours.
constexpr unsigned long kVerifyFlags = X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN;

struct SystemLocations {
  std::string bundle;  // empty when libcurl was built without one
  std::string folder;
};

SystemLocations ask_libcurl() {
  SystemLocations locations;
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                 curl_easy_cleanup);
  if (!easy) return locations;
  char* bundle = nullptr;
  char* folder = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle != nullptr) {
    locations.bundle = bundle;
  }
  if (curl_easy_getinfo(easy.get(), CURLINFO_CAPATH, &folder) == CURLE_OK && folder != nullptr) {
    locations.folder = folder;
  }
  return locations;
}

// Where libcurl would read the system's roots from by itself.
const SystemLocations& system_locations() {
  static const SystemLocations locations = ask_libcurl();
  return locations;
}

// A store that looks certificates up in the system's hashed folder, as
// libcurl's own stores do; looking up there costs nothing until a chain
// needs it.
StorePtr new_store() {
  StorePtr store(X509_STORE_new());
  if (!store || X509_STORE_set_flags(store.get(), kVerifyFlags) != 1) return nullptr;
  const std::string& folder = system_locations().folder;
  if (!folder.empty() && X509_STORE_load_path(store.get(), folder.c_str()) != 1) {
    return nullptr;
  }
  return store;
}

StorePtr load_system_roots() {
  StorePtr store = new_store();
  const std::string& bundle = system_locations().bundle;
  if (store && !bundle.empty() && X509_STORE_load_file(store.get(), bundle.c_str()) != 1) {
    return nullptr;
  }
  return store;
}

// The system bundle is parsed once per process: parsing it is the costliest
// part of a short HTTPS exchange.
X509_STORE* system_roots() {
  static std::mutex mutex;
  static StorePtr roots;
  const std::lock_guard lock(mutex);
  if (!roots) roots = load_system_roots();
  return roots.get();
}

// Copies the certificates a store holds into another.
bool add_all(X509_STORE* to, X509_STORE* from) {
  // The folder lookup adds what it finds to `from` while others verify.
  if (X509_STORE_lock(from) != 1) return false;
  bool added = true;
  const STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(from);
  for (int i = 0; added && i < sk_X509_OBJECT_num(objects); ++i) {
    X509* cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
    if (cert != nullptr) added = X509_STORE_add_cert(to, cert) == 1;
  }
  X509_STORE_unlock(from);
  return added;
}

}  // namespace

void StoreDeleter::operator()(X509_STORE* store) const { X509_STORE_free(store); }

TrustStore::TrustStore(std::optional<std::filesystem::path> ca_file,
                       std::optional<std::filesystem::path> extra_ca_file)
    : ca_file_(std::move(ca_file)), extra_ca_file_(std::move(extra_ca_file)) {}

X509_STORE* TrustStore::get() const {
  if (!ca_file_ && !extra_ca_file_) return system_roots();
  const std::lock_guard lock(mutex_);
  if (!own_) own_ = build();
  return own_.get();
}

StorePtr TrustStore::build() const {
  StorePtr store = new_store();
  if (!store) return nullptr;
  if (ca_file_) {
    if (X509_STORE_load_file(store.get(), ca_file_->c_str()) != 1) return nullptr;
  } else {
    X509_STORE* system = system_roots();
    if (system == nullptr || !add_all(store.get(), system)) return nullptr;
  }
  if (extra_ca_file_ && X509_STORE_load_file(store.get(), extra_ca_file_->c_str()) != 1) {
    return nullptr;
  }
  return store;
}

}  // namespace kalvex::http

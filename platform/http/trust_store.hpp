#pragma once

#include <openssl/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace kalvex::http {

struct StoreDeleter {
  void operator()(X509_STORE* store) const;
};
using StorePtr = std::unique_ptr<X509_STORE, StoreDeleter>;

// The roots one client's TLS connections trust: the process's system roots,
// which every client shares and which are read once, on the first connection
// any client makes; or a bundle file instead of the system's bundle; and an
// extra bundle besides either. A client's own store is built on its first
// connection and serves all its connections after that.
class TrustStore {
 public:
  TrustStore(std::optional<std::filesystem::path> ca_file,
             std::optional<std::filesystem::path> extra_ca_file);

  // The store, alive as long as this object, or null when a bundle could
  // not be loaded (tried again on the next call).
  X509_STORE* get() const;

 private:
  StorePtr build() const;

  std::optional<std::filesystem::path> ca_file_;
  std::optional<std::filesystem::path> extra_ca_file_;
  mutable std::mutex mutex_;
  mutable StorePtr own_;  // only with a bundle file of the client's own
};

}  // namespace kalvex::http

#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"

// The user's extra trust roots: one certificate per file in the data
// directory's trusted-roots folder; the directory listing is the store.
namespace kalvex::trust_store {

// Files larger than this are not read as certificates.
inline constexpr std::size_t kMaxRootFileSize = 1024 * 1024;

// The usable certificates (DER) of the configured directory, in store order;
// empty when there is no data directory or no trusted-roots in it.
std::vector<Bytes> load_configured_extra_roots();

// The same for any directory: every regular file whose extension is crt, pem
// or der (any case), in ascending path order, normalised from PEM or DER and
// kept when it is one certificate. Unreadable and invalid files are logged
// and skipped.
std::vector<Bytes> load_extra_roots_from(const std::filesystem::path& dir);

// The same walk for display: (file name, DER), file names that are not UTF-8
// left out, nothing logged.
std::vector<std::pair<std::string, Bytes>> list_extra_roots_from(const std::filesystem::path& dir);

}  // namespace kalvex::trust_store

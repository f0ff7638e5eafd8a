#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::testing {

// A CMS signature (DER) of `data` made by `openssl cms -sign -binary -cades`
// with the PKI folder's `signer` certificate and key (NAME.pem, NAME.key)
// and its intermediate, detached unless `extra` says -nodetach; `extra` goes
// on the command line as it is. A failure fails the running test and gives
// an empty result.
Bytes openssl_cms_sign(const std::filesystem::path& pki, const std::filesystem::path& work,
                       const std::string& signer, ByteView data,
                       const std::vector<std::string>& extra = {});

// The DER with the last byte of the first occurrence of `part` flipped.
Bytes with_flipped_byte(Bytes der, ByteView part);

}  // namespace kalvex::testing

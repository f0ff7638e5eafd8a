#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::testing {

// A CMS signature (DER) of `data` made by `openssl cms -sign -binary -cades`
// with the PKI folder's `signer` certificate and key (NAME.pem, NAME.key)
// (or STEM.pem and STEM.key when `signer` is an absolute stem) and its
// intermediate, detached unless `extra` says -nodetach; `extra` goes
// on the command line as it is. A failure fails the running test and gives
// an empty result.
Bytes openssl_cms_sign(const std::filesystem::path& pki, const std::filesystem::path& work,
                       const std::string& signer, ByteView data,
                       const std::vector<std::string>& extra = {});

// The PKI's signer certificate issued again by its intermediate for `days`
// days with the serial `serial_hex` ("0x..."), beside a copy of its key.
// Gives the path stem (STEM.pem, STEM.key, STEM.der) openssl_cms_sign takes
// as a signer.
std::string reissued_signer(const std::filesystem::path& pki, const std::filesystem::path& work,
                            const std::string& name, int days, const std::string& serial_hex);

// The DER with the last byte of the first occurrence of `part` flipped.
Bytes with_flipped_byte(Bytes der, ByteView part);

}  // namespace kalvex::testing

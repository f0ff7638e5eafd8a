#pragma once

#include <nlohmann/json.hpp>

#include "core/pkcs11/cert_info.hpp"

namespace kalvex::commands::token {

// The page's view of a listed certificate, keys in the order the page reads:
// thumbprint, subject_cn, issuer_cn, subject, issuer, valid_from, valid_to,
// ckaid_hex ("" when the token gave no CKA_ID).
nlohmann::ordered_json cert_dto_from(const pkcs11::CertInfo& certificate);

}  // namespace kalvex::commands::token

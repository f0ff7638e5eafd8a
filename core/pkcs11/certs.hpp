#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/time.hpp"
#include "core/pkcs11/cert_info.hpp"
#include "core/pkcs11/error.hpp"
#include "core/pkcs11/loader.hpp"

namespace kalvex::pkcs11::certs {

// Every certificate object on every slot that holds a token, slots in module
// order, objects in search order. Only the slot list is fatal (Session, or
// NoTokenPresent when no slot holds a token); a slot or object that fails is
// logged and skipped.
Result<std::vector<CertInfo>> list_certificates(const loader::LoadedModule& module);

// YYYY-MM-DDTHH:MM:SSZ in UTC.
std::string time_to_iso8601(time::Instant t);

// Decodes the DER and builds the record; the decoder's message on failure.
std::expected<CertInfo, std::string> parse_cert(ByteView der, ByteView ckaid, std::uint64_t slot_id,
                                                std::uint64_t object_handle);

}  // namespace kalvex::pkcs11::certs

/*
 * Collects the certificates on all present tokens into one list of records. Each slot gets its own
 * session, a search for certificate objects and a read of two attributes per object; the DER is
 * then decoded into a record with its thumbprint, names and validity times. Failures are contained
 * at the level where they occur: an object is skipped, a slot is given up, and only a failure to
 * get any slots reaches the caller.
 */
#include "core/pkcs11/certs.hpp"

#include <fmt/format.h>

#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/log/log.hpp"
#include "platform/x509/certificate.hpp"

namespace kalvex::pkcs11::certs {
namespace {

constexpr log::Logger kLog{"kalvex_qes_core::pkcs11::certs"};

// The certificates of one slot; failures are logged and end the slot early.
void list_slot(const Module& module, Ulong slot, std::vector<CertInfo>& out) {
  kLog.debug("scanning slot {} for certificates", slot);
  // Without the read-write flag the session is read-only, and nothing here logs in, so listing
  // asks for no PIN.
  auto session = module.open_session(slot, kCkfSerialSession);
  if (!session) {
    kLog.warn("could not open session on slot {}: {}", slot, display(session.error()));
    return;
  }
  const Attribute search[] = {Attribute::of_ulong(kCkaClass, kCkoCertificate)};
  auto handles = session->find_objects(search, 10);
  if (!handles) {
    kLog.warn("find_objects failed on slot {}: {}", slot, display(handles.error()));
    return;
  }
  for (Ulong handle : *handles) {
    // The results are read by position below: index 0 is the certificate's DER, index 1 its ID.
    // Reordering this array means changing those indices too.
    const Ulong types[] = {kCkaValue, kCkaId};
    auto values = session->attributes(handle, types);
    if (!values) {
      kLog.warn("get_attributes failed for handle {} on slot {}: {}", handle, slot,
                display(values.error()));
      continue;
    }
    if (!(*values)[0]) {
      kLog.warn("certificate handle {} on slot {} had no Value attribute", handle, slot);
      continue;
    }
    // A missing ID is no reason to skip the certificate; it becomes an empty one, which the record
    // allows.
    const Bytes ckaid = (*values)[1].value_or(Bytes{});
    auto cert = parse_cert(*(*values)[0], ckaid, slot, handle);
    if (!cert) {
      kLog.warn("skipping unparseable certificate on slot {}: {}", slot, cert.error());
      continue;
    }
    kLog.debug("found cert: subject={} thumbprint={}", cert->subject, cert->thumbprint);
    out.push_back(std::move(*cert));
  }
}

}  // namespace

std::string time_to_iso8601(time::Instant t) {
  const time::Civil c = time::to_civil(t);
  return fmt::format("{:02}-{:02}-{:02}T{:02}:{:02}:{:02}Z", c.year, c.month, c.day, c.hour,
                     c.minute, c.second);
}

std::expected<CertInfo, std::string> parse_cert(ByteView der, ByteView ckaid, std::uint64_t slot_id,
                                                std::uint64_t object_handle) {
  auto cert = x509::Certificate::parse(der);
  if (!cert) return std::unexpected(cert.error().message);
  // The members are set by position, and five neighbouring ones are strings, so a swap here or in
  // CertInfo would compile without complaint. The thumbprint covers the DER exactly as passed in.
  return CertInfo{hex::encode(crypto::sha256(der)),
                  x509::rfc4514(cert->subject()),
                  x509::rfc4514(cert->issuer()),
                  time_to_iso8601(cert->not_before()),
                  time_to_iso8601(cert->not_after()),
                  Bytes(der.begin(), der.end()),
                  Bytes(ckaid.begin(), ckaid.end()),
                  slot_id,
                  object_handle};
}

Result<std::vector<CertInfo>> list_certificates(const loader::LoadedModule& module) {
  // `true` limits the list to slots that hold a token. Finding none is an error, whereas tokens
  // without a readable certificate give an empty list and success.
  auto slots = module.context.slot_list(true);
  if (!slots) return std::unexpected(PkcsError::session(slots.error()));
  if (slots->empty()) return std::unexpected(PkcsError::of(PkcsErrorKind::NoTokenPresent));
  std::vector<CertInfo> out;
  for (Ulong slot : *slots) list_slot(module.context, slot, out);
  return out;
}

}  // namespace kalvex::pkcs11::certs

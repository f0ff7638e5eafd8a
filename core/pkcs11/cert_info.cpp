/*
 * Turns certificate records into JSON and back. The writer assembles the text by hand, which fixes
 * the key order, and uses the JSON library only to quote strings. The readers check the type of
 * each value they use and stop at the first problem with a message. Text goes through the strict
 * parser, then the list reader, then the record reader, so a parsed value can enter at either
 * later step.
 */
#include "core/pkcs11/cert_info.hpp"

#include <fmt/format.h>

namespace kalvex::pkcs11 {
namespace {

// Texts are valid UTF-8 by construction; replacing keeps the writer from
// ever failing should one not be.
std::string quoted(const std::string& text) {
  return json::Value(text).dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

// Bytes print as decimal numbers, so 0x30 0x82 becomes [48,130], and no bytes give [].
std::string byte_array(ByteView bytes) { return fmt::format("[{}]", fmt::join(bytes, ",")); }

std::expected<std::uint64_t, std::string> unsigned_member(const json::Value& object,
                                                          std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(fmt::format("missing key: {}", key));
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // A number that is not negative may still be stored as signed, for example in a value built in
  // code from an int. Such a 5 is accepted here, while -5, 5.0 and "5" end in the error below.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::uint64_t>();
  return std::unexpected(fmt::format("key {}: expected an unsigned number", key));
}

std::expected<Bytes, std::string> bytes_member(const json::Value& array, std::string_view key) {
  if (!array.is_array()) return std::unexpected(fmt::format("key {}: expected an array", key));
  Bytes out;
  out.reserve(array.size());
  for (const auto& item : array) {
    // The range is tested before the narrowing cast, which would quietly turn 256 into 0. An
    // unsigned number too large for int64 wraps to a negative one and is refused by the same test.
    if (!item.is_number_integer() || item.get<std::int64_t>() < 0 ||
        item.get<std::int64_t>() > 255) {
      return std::unexpected(fmt::format("key {}: expected numbers 0 to 255", key));
    }
    out.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return out;
}

}  // namespace

std::string cert_info_json(const CertInfo& c) {
  // Doubled braces print as single ones. The object is left open here, because ckaid may follow,
  // and is closed by the last append.
  std::string out = fmt::format(
      R"({{"thumbprint":{},"subject":{},"issuer":{},"valid_from":{},"valid_to":{},"der":{})",
      quoted(c.thumbprint), quoted(c.subject), quoted(c.issuer), quoted(c.valid_from),
      quoted(c.valid_to), byte_array(c.der));
  if (!c.ckaid.empty()) out += fmt::format(R"(,"ckaid":{})", byte_array(c.ckaid));
  out += fmt::format(R"(,"slot_id":{},"object_handle":{}}})", c.slot_id, c.object_handle);
  return out;
}

std::string cert_list_json(std::span<const CertInfo> certs) {
  std::string out = "[";
  for (std::size_t i = 0; i < certs.size(); ++i) {
    if (i > 0) out += ',';
    out += cert_info_json(certs[i]);
  }
  return out + "]";
}

std::expected<CertInfo, std::string> cert_info_from_json(const json::Value& value) {
  if (!value.is_object()) return std::unexpected("expected a JSON object");
  CertInfo c;
  // Each pair ties a key to the member of `c` it fills, and only the first needs its type spelled
  // out. With several bad keys, the error is about the first in this order.
  for (auto [key, field] : {std::pair{"thumbprint", &c.thumbprint},
                            {"subject", &c.subject},
                            {"issuer", &c.issuer},
                            {"valid_from", &c.valid_from},
                            {"valid_to", &c.valid_to}}) {
    auto text = json::get_string(value, key);
    if (!text) return std::unexpected(json::display(text.error()));
    *field = std::move(*text);
  }
  const auto der = value.find("der");
  if (der == value.end()) return std::unexpected("missing key: der");
  auto der_bytes = bytes_member(*der, "der");
  if (!der_bytes) return std::unexpected(der_bytes.error());
  c.der = std::move(*der_bytes);
  // An absent ckaid leaves the member empty, which matches the writer dropping an empty one, so
  // such a record survives the round trip. A ckaid that is present but null is not an array and is
  // an error.
  if (const auto ckaid = value.find("ckaid"); ckaid != value.end()) {
    auto id = bytes_member(*ckaid, "ckaid");
    if (!id) return std::unexpected(id.error());
    c.ckaid = std::move(*id);
  }
  auto slot = unsigned_member(value, "slot_id");
  if (!slot) return std::unexpected(slot.error());
  auto handle = unsigned_member(value, "object_handle");
  if (!handle) return std::unexpected(handle.error());
  c.slot_id = *slot;
  c.object_handle = *handle;
  return c;
}

std::expected<std::vector<CertInfo>, std::string> cert_list_from_value(const json::Value& value) {
  if (!value.is_array()) return std::unexpected("expected a JSON array");
  std::vector<CertInfo> out;
  for (const auto& item : value) {
    auto cert = cert_info_from_json(item);
    // One bad record fails the whole list and discards those already read; an empty array is a
    // valid, empty list.
    if (!cert) return std::unexpected(cert.error());
    out.push_back(std::move(*cert));
  }
  return out;
}

std::expected<std::vector<CertInfo>, std::string> cert_list_from_json(std::string_view text) {
  auto parsed = json::parse_strict(text);
  if (!parsed) return std::unexpected(json::display(parsed.error()));
  return cert_list_from_value(*parsed);
}

}  // namespace kalvex::pkcs11

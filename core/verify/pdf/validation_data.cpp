/*
 * Collects the object numbers that make up a revision's validation store, starting from the
 * catalog's /DSS. Two helpers divide the work: one takes a reference as it is stored, for its
 * number, the other reads what it names, to go deeper. A missing or mistyped part becomes a null
 * dictionary pointer, which both accept, so it adds nothing more and the rest is still collected.
 */
#include "core/verify/pdf/validation_data.hpp"

#include <optional>
#include <string_view>

#include "core/verify/pdf/value_compare.hpp"

namespace kalvex::verify::pdf {
namespace {

using Numbers = std::set<std::uint32_t>;

// A value written in place has no object number of its own, so it gives none.
std::optional<doc::Ref> ref_at(const doc::Dict* dict, std::string_view key) {
  const doc::Value* value = dict ? dict->find(key) : nullptr;
  const doc::Ref* ref = value ? value->get<doc::Ref>() : nullptr;
  if (!ref) return std::nullopt;
  return *ref;
}

doc::Value value_at(const Fetch& fetch, const doc::Dict* dict, std::string_view key) {
  const doc::Value* value = dict ? dict->find(key) : nullptr;
  return value ? fetch(*value) : doc::Value{};
}

// The streams a store list names, and the list itself when it is an object.
void add_list(const Fetch& fetch, const doc::Dict* dict, std::string_view key, Numbers& out) {
  if (auto ref = ref_at(dict, key)) out.insert(ref->number);
  const doc::Value list = value_at(fetch, dict, key);
  const doc::Array* items = list.get<doc::Array>();
  if (!items) return;
  for (const doc::Value& item : *items) {
    const doc::Ref* ref = item.get<doc::Ref>();
    // With /Certs 30 0 R naming [31 0 R 32 0 R], where 31 is a stream and 32 a dictionary, 30 and
    // 31 are added.
    if (ref && fetch(item).get<doc::Stream>()) out.insert(ref->number);
  }
}

}  // namespace

Numbers validation_data(const doc::Dict& trailer, const Fetch& fetch) {
  Numbers out;
  const doc::Value catalog = value_at(fetch, &trailer, "Root");
  if (auto ref = ref_at(catalog.dict(), "DSS")) out.insert(ref->number);
  const doc::Value dss = value_at(fetch, catalog.dict(), "DSS");
  for (std::string_view key : {"Certs", "CRLs", "OCSPs"}) add_list(fetch, dss.dict(), key, out);
  if (auto ref = ref_at(dss.dict(), "VRI")) out.insert(ref->number);
  const doc::Value vri = value_at(fetch, dss.dict(), "VRI");
  if (!vri.dict()) return out;
  for (const doc::DictEntry& entry : vri.dict()->entries()) {
    if (const doc::Ref* ref = entry.value.get<doc::Ref>()) out.insert(ref->number);
    const doc::Value item = fetch(entry.value);
    for (std::string_view key : {"Cert", "CRL", "OCSP"}) add_list(fetch, item.dict(), key, out);
    // Added without being read, unlike the list items, so it is not checked to be a stream.
    if (auto ts = ref_at(item.dict(), "TS")) out.insert(ts->number);
  }
  return out;
}

Numbers validation_data(const doc::Document& document) {
  return validation_data(document.trailer(),
                         [&document](const doc::Value& value) { return fetch(document, value); });
}

}  // namespace kalvex::verify::pdf

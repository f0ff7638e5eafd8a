/*
 * Walks from the trailer's Root to the catalog's DSS dictionary and copies out the streams its
 * three arrays name. A step that fails gives empty lists and not an error, so callers cannot tell
 * a missing store from an unreadable one. A bad array entry is skipped without losing the others.
 */
#include "core/verify/dss/parse_dss.hpp"

#include <optional>

namespace kalvex::verify::dss {
namespace {

// A certificate, CRL or OCSP response is a few kilobytes; a stream that
// decodes to more than this is not one, and is skipped unread.
constexpr std::size_t kMaxEntrySize = std::size_t{16} << 20;
// This bound ends reference loops. A chain of 16 references to a stream is still followed; with a
// 17th the value reached is a reference and not a stream, so the entry is dropped.
constexpr int kMaxHops = 16;

// The stream a value names after following references, as its reference.
std::optional<pdf::Ref> stream_ref(const pdf::Document& doc, const pdf::Value& value) {
  const pdf::Value* current = &value;
  pdf::Value next;
  std::optional<pdf::Ref> last;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    const pdf::Ref* ref = current->get<pdf::Ref>();
    if (!ref) break;
    // The reference is copied before next is overwritten, because from the second hop on ref
    // points into next.
    last = *ref;
    auto object = doc.object(*ref);
    if (!object) return std::nullopt;
    next = std::move(*object);
    current = &next;
  }
  // The result is the last reference followed, the one that names the stream itself. A value that
  // is not a reference leaves last empty and gives none.
  if (!last || !current->get<pdf::Stream>()) return std::nullopt;
  return last;
}

}  // namespace

std::vector<Bytes> dss_stream_array(const pdf::Document& doc, const pdf::Dict& dss,
                                    std::string_view key) {
  std::vector<Bytes> contents;
  const pdf::Value* value = dss.find(key);
  if (!value) return contents;
  const pdf::Value array = doc.resolve(*value);
  const pdf::Array* items = array.get<pdf::Array>();
  if (!items) return contents;
  for (const pdf::Value& item : *items) {
    const std::optional<pdf::Ref> ref = stream_ref(doc, item);
    if (!ref) continue;
    auto data = doc.stream_data(*ref, kMaxEntrySize);
    if (data && !data->empty()) contents.push_back(std::move(*data));
  }
  return contents;
}

DssMaterial parse_dss(const pdf::Document& doc) {
  const pdf::Value* root = doc.trailer().find("Root");
  if (!root) return {};
  const pdf::Value catalog = doc.resolve(*root);
  const pdf::Dict* catalog_dict = catalog.get<pdf::Dict>();
  const pdf::Value* entry = catalog_dict ? catalog_dict->find("DSS") : nullptr;
  if (!entry) return {};
  const pdf::Value store = doc.resolve(*entry);
  const pdf::Dict* dss = store.get<pdf::Dict>();
  if (!dss) return {};
  return DssMaterial{dss_stream_array(doc, *dss, "Certs"), dss_stream_array(doc, *dss, "CRLs"),
                     dss_stream_array(doc, *dss, "OCSPs")};
}

DssMaterial parse_dss(ByteView pdf) {
  const auto doc = pdf::Document::parse_borrowed(pdf);
  if (!doc) return {};
  return parse_dss(*doc);
}

}  // namespace kalvex::verify::dss

/*
 * Builds an incremental update that gives a PDF a document security store or extends the one it
 * has. The input is parsed and its last cross-reference section checked, then the catalog and the
 * old store are read before anything is written. The writer appends the catalog, a stream for each
 * new certificate, CRL and OCSP response, and last the store dictionary listing old and new
 * references. Object numbers come from one running counter, which has to end one past the highest
 * number used.
 */
#include "core/incremental/dss_revision.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/incremental/revision_parts.hpp"
#include "core/incremental/revision_writer.hpp"
#include "core/incremental/scan.hpp"
#include "core/incremental/serialize.hpp"
#include "core/incremental/sig_dict.hpp"

namespace kalvex::incremental {
namespace {

// One list of an existing store: its references and the bytes they hold.
struct StoreList {
  // Parallel vectors: refs[i] names the stream whose decoded bytes are data[i].
  std::vector<pdf::Ref> refs;
  std::vector<Bytes> data;
};

// The existing store's lists and /VRI entries.
struct ExistingStore {
  StoreList certs, crls, ocsps;
  std::vector<pdf::DictEntry> vri;
};

// The most one entry of an existing store may decode to; a certificate, CRL
// or OCSP response is a few kilobytes, so only a crafted stream comes near.
constexpr std::size_t kMaxStoreEntrySize = std::size_t{16} << 20;

// A missing key or a value that is not an array gives an empty list, not an error. Items that are
// not references are skipped.
Result<StoreList> read_list(const pdf::Document& doc, const pdf::Dict& dss, std::string_view key) {
  StoreList list;
  const pdf::Value* value = dss.find(key);
  if (!value) return list;
  const pdf::Value array = doc.resolve(*value, 1);
  const pdf::Array* items = array.get<pdf::Array>();
  if (!items) return list;
  for (const pdf::Value& item : *items) {
    const pdf::Ref* ref = item.get<pdf::Ref>();
    if (!ref) continue;
    auto data = doc.stream_data(*ref, kMaxStoreEntrySize);
    if (!data && data.error().kind == pdf::ErrorKind::TooLarge) {
      return std::unexpected(unsupported(fmt::format("/DSS /{}: {}", key, data.error().text)));
    }
    // Other read failures leave the entry out of both vectors, which keeps them in step, and the
    // build goes on.
    if (!data) continue;
    list.refs.push_back(*ref);
    list.data.push_back(std::move(*data));
  }
  return list;
}

Result<ExistingStore> existing_store(const pdf::Document& doc, const pdf::Dict& catalog) {
  ExistingStore store;
  const pdf::Value* dss_value = catalog.find("DSS");
  if (!dss_value) return store;
  const pdf::Value resolved = doc.resolve(*dss_value, 1);
  const pdf::Dict* dss = resolved.dict();
  if (!dss) return store;
  for (auto [list, key] : {std::pair{&store.certs, "Certs"}, std::pair{&store.crls, "CRLs"},
                           std::pair{&store.ocsps, "OCSPs"}}) {
    auto read = read_list(doc, *dss, key);
    if (!read) return std::unexpected(read.error());
    *list = std::move(*read);
  }
  if (const pdf::Value* vri = dss->find("VRI")) {
    const pdf::Value entries = doc.resolve(*vri, 1);
    if (const pdf::Dict* dict = entries.dict()) store.vri = dict->entries();
  }
  return store;
}

// The references of one store list: the existing ones, then a stream for
// each new item the list does not hold yet.
std::string add_streams(RevisionWriter& writer, std::uint32_t& next, const StoreList& existing,
                        const std::vector<Bytes>& fresh) {
  std::vector<std::string> refs;
  for (const pdf::Ref& ref : existing.refs)
    refs.push_back(fmt::format("{} {} R", ref.number, ref.generation));
  for (const Bytes& item : fresh) {
    // Equal bytes mean the item is already listed through its old reference, so it takes no new
    // number. The search covers the existing list alone.
    if (std::ranges::find(existing.data, item) != existing.data.end()) continue;
    writer.add_new_object(next, sig_dict::der_stream_object(next, item));
    refs.push_back(fmt::format("{} 0 R", next++));
  }
  // Gives text such as "12 0 R 21 0 R", or an empty string when there is nothing to list, which
  // the callers test to leave a key out.
  return fmt::format("{}", fmt::join(refs, " "));
}

std::string vri_entries(const ExistingStore& store, const std::vector<std::string>& keys,
                        const std::string& certs, const std::string& crls,
                        const std::string& ocsps) {
  std::string text;
  for (const pdf::DictEntry& entry : store.vri) {
    if (std::ranges::find(keys, entry.key) != keys.end()) continue;  // replaced below
    Bytes bytes;
    serialize_into(pdf::Value{pdf::Name{entry.key}}, bytes);
    bytes.push_back(' ');
    serialize_into(entry.value, bytes);
    text += as_text(bytes);
  }
  // Each key gets the full merged lists, old references included, rather than a selection for its
  // signature.
  for (const std::string& key : keys) {
    text += fmt::format("/{}<</Cert[{}]", key, certs);
    if (!crls.empty()) text += fmt::format("/CRL[{}]", crls);
    if (!ocsps.empty()) text += fmt::format("/OCSP[{}]", ocsps);
    text += ">>";
  }
  return text;
}

}  // namespace

Result<Bytes> build_dss_revision(ByteView input, const DssContent& content) {
  auto doc = pdf::Document::parse_borrowed(input);
  if (!doc) return std::unexpected(parse_error("qpdf: " + doc.error().text));
  auto frame = revision_frame(*doc, input);
  if (!frame) return std::unexpected(frame.error());
  if (!classic_xref_at(input, frame->prev)) {
    return std::unexpected(unsupported(std::string(kDssNeedsClassicXref)));
  }
  auto catalog = read_dict(*doc, frame->root, "catalog");
  if (!catalog) return std::unexpected(catalog.error());
  const auto store = existing_store(*doc, *catalog);
  if (!store) return std::unexpected(store.error());
  // Number n is kept for the store dictionary and the streams count up from n + 1. With n = 20,
  // two new certificates and one new OCSP response take 21, 22 and 23, and `next` ends at 24, the
  // size passed to finish().
  const std::uint32_t n = frame->first_new_number;
  catalog->set("DSS", pdf::Value{pdf::Ref{n, 0}});

  RevisionWriter writer(input);
  // Reusing the catalog's own number and generation makes this copy supersede the old one. It may
  // point to object n before that is written, because references resolve through the
  // cross-reference section.
  writer.add_object(frame->root, serialize_indirect(frame->root, pdf::Value{std::move(*catalog)}));
  std::uint32_t next = n + 1;
  const std::string certs = add_streams(writer, next, store->certs, content.certs);
  const std::string crls = add_streams(writer, next, store->crls, content.crls);
  const std::string ocsps = add_streams(writer, next, store->ocsps, content.ocsps);

  std::string dss = fmt::format("{} 0 obj\n<</Type/DSS/Certs[{}]", n, certs);
  if (!crls.empty()) dss += fmt::format("/CRLs[{}]", crls);
  if (!ocsps.empty()) dss += fmt::format("/OCSPs[{}]", ocsps);
  const std::string vri = vri_entries(*store, content.vri_keys, certs, crls, ocsps);
  if (!vri.empty()) dss += "/VRI<<" + vri + ">>";
  dss += ">>\nendobj\n";
  writer.add_new_object(n, as_bytes(dss));
  writer.finish(*frame, next);
  return writer.take();
}

}  // namespace kalvex::incremental

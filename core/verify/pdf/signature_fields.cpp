/*
 * Walks the form's field tree from the trailer's /Root through /AcroForm and /Fields and gathers
 * the signature fields that have a value. The walk goes down through /Kids, handing each level its
 * parent's signature type, and records a field before its kids, which gives tree order. One set of
 * seen object numbers and one node count serve the whole walk and keep cyclic or huge trees
 * finite. Damaged or missing parts end a branch or leave a member empty instead of failing the
 * call.
 */
#include "core/verify/pdf/signature_fields.hpp"

#include <set>
#include <string>

#include "core/verify/pdf/value_compare.hpp"

namespace kalvex::verify::pdf {
namespace {

// Bounds for walking a field tree that may be deep, wide or cyclic.
constexpr int kMaxFieldDepth = 32;
// Counts references tried, repeats included, over the whole walk; `widgets` uses the same number
// as a separate cap on one field's kids.
constexpr std::size_t kMaxFieldNodes = 100000;

bool has_name(const doc::Document& document, const doc::Dict& dict, std::string_view key,
              std::string_view name) {
  const doc::Value* value = dict.find(key);
  if (!value) return false;
  const doc::Value resolved = document.resolve(*value);
  const doc::Name* n = resolved.get<doc::Name>();
  return n && n->bytes == name;
}

// Items may be references, so each is resolved before its type is checked. One bad item drops the
// whole array: [0 840 960 240] is returned as it stands, [0 840 -1 240] gives none. Whether the
// ranges fit the file is not looked at here.
std::optional<std::array<std::uint64_t, 4>> byte_range_of(const doc::Document& document,
                                                          const doc::Dict& dict) {
  const doc::Value* value = dict.find("ByteRange");
  if (!value) return std::nullopt;
  const doc::Value resolved = document.resolve(*value);
  const doc::Array* items = resolved.get<doc::Array>();
  if (!items || items->size() != 4) return std::nullopt;
  std::array<std::uint64_t, 4> range{};
  for (std::size_t i = 0; i < 4; ++i) {
    const doc::Value item = document.resolve((*items)[i]);
    const std::int64_t* number = item.get<std::int64_t>();
    if (!number || *number < 0) return std::nullopt;
    range[i] = static_cast<std::uint64_t>(*number);
  }
  return range;
}

std::optional<Bytes> contents_of(const doc::Document& document, const doc::Dict& dict) {
  const doc::Value* value = dict.find("Contents");
  if (!value) return std::nullopt;
  const doc::Value resolved = document.resolve(*value);
  const doc::String* text = resolved.get<doc::String>();
  if (!text) return std::nullopt;
  return to_bytes(text->bytes);
}

class FieldWalk {
 public:
  explicit FieldWalk(const doc::Document& document) : doc_(document) {}

  // `depth` is 0 for /Fields and grows by one per /Kids, so an array at depth 32 is still read and
  // one at 33 is not.
  void visit_array(const doc::Value& array, bool inherited_sig, int depth) {
    const doc::Value resolved = doc_.resolve(array);
    const doc::Array* items = resolved.get<doc::Array>();
    if (!items || depth > kMaxFieldDepth) return;
    for (const doc::Value& item : *items) {
      // An item written in place has no object number to report or to mark as seen, so it is
      // skipped.
      const doc::Ref* ref = item.get<doc::Ref>();
      if (!ref || ++nodes_ > kMaxFieldNodes) continue;
      // Marked before the field is opened, so a kid that points back to an ancestor is not entered
      // again.
      if (!seen_.insert(ref->number).second) continue;
      visit_field(*ref, inherited_sig, depth);
    }
  }

  std::vector<SignatureField> take() { return std::move(found_); }

 private:
  void visit_field(doc::Ref ref, bool inherited_sig, int depth) {
    auto object = doc_.object(ref);
    const doc::Dict* dict = object ? object->dict() : nullptr;
    if (!dict) return;
    // A field's own /FT wins over the inherited type even when it is not /Sig; its kids then
    // inherit false.
    const bool is_sig = dict->find("FT") ? has_name(doc_, *dict, "FT", "Sig") : inherited_sig;
    if (is_sig) record(ref, *dict);
    if (const doc::Value* kids = dict->find("Kids")) visit_array(*kids, is_sig, depth + 1);
  }

  void record(doc::Ref ref, const doc::Dict& field) {
    const doc::Value* v = field.find("V");
    if (!v) return;
    SignatureField out;
    out.field = ref;
    if (const doc::Ref* value_ref = v->get<doc::Ref>()) out.value = *value_ref;
    out.widgets = widgets(ref, field);
    // A value that does not read as a dictionary still says the field was
    // signed; it stands for no signature the scan finds.
    const doc::Value value = doc_.resolve(*v);
    if (const doc::Dict* sig = value.get<doc::Dict>()) {
      out.byte_range = byte_range_of(doc_, *sig);
      out.contents = contents_of(doc_, *sig);
      out.is_doc_timestamp = has_name(doc_, *sig, "Type", "DocTimeStamp") ||
                             has_name(doc_, *sig, "SubFilter", "ETSI.RFC3161");
    }
    found_.push_back(std::move(out));
  }

  // A kid with a /T is a field of its own and is left to the walk; a widget without one belongs to
  // this field. Reading kids here does not mark them as seen, so `visit_array` can still visit
  // them.
  std::vector<doc::Ref> widgets(doc::Ref ref, const doc::Dict& field) {
    std::vector<doc::Ref> out;
    if (has_name(doc_, field, "Subtype", "Widget")) out.push_back(ref);
    const doc::Value* kids = field.find("Kids");
    const doc::Value resolved = kids ? doc_.resolve(*kids) : doc::Value{};
    const doc::Array* items = resolved.get<doc::Array>();
    if (!items) return out;
    for (std::size_t k = 0; k < items->size() && k < kMaxFieldNodes; ++k) {
      const doc::Value& kid = (*items)[k];
      const doc::Ref* kid_ref = kid.get<doc::Ref>();
      if (!kid_ref) continue;
      const doc::Value widget = fetch(doc_, kid);
      const doc::Dict* dict = widget.dict();
      if (dict && !dict->find("T") && has_name(doc_, *dict, "Subtype", "Widget")) {
        out.push_back(*kid_ref);
      }
    }
    return out;
  }

  const doc::Document& doc_;
  std::set<std::uint32_t> seen_;
  std::size_t nodes_ = 0;
  std::vector<SignatureField> found_;
};

}  // namespace

std::vector<SignatureField> signature_fields(const doc::Document& document) {
  const doc::Value* root = document.trailer().find("Root");
  if (!root) return {};
  const doc::Value catalog = document.resolve(*root);
  const doc::Dict* catalog_dict = catalog.get<doc::Dict>();
  const doc::Value* acroform = catalog_dict ? catalog_dict->find("AcroForm") : nullptr;
  if (!acroform) return {};
  const doc::Value form = document.resolve(*acroform);
  const doc::Dict* form_dict = form.get<doc::Dict>();
  const doc::Value* fields = form_dict ? form_dict->find("Fields") : nullptr;
  if (!fields) return {};
  FieldWalk walk(document);
  walk.visit_array(*fields, false, 0);
  return walk.take();
}

}  // namespace kalvex::verify::pdf

#include "core/verify/pdf/allowed_changes.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "core/verify/pdf/metadata_update.hpp"
#include "core/verify/pdf/validation_data.hpp"
#include "core/verify/pdf/value_compare.hpp"

namespace kalvex::verify::pdf {
namespace {

using Numbers = std::set<std::uint32_t>;

// Bounds for walking what new objects reference.
constexpr std::size_t kMaxReachable = 100000;

std::optional<doc::Ref> ref_at(const doc::Dict* dict, std::string_view key) {
  const doc::Value* value = dict ? dict->find(key) : nullptr;
  const doc::Ref* ref = value ? value->get<doc::Ref>() : nullptr;
  if (!ref) return std::nullopt;
  return *ref;
}

// `roots` and the new objects reachable from them through new objects only:
// an object the signed revision has is judged on its own, not as a part.
Numbers with_new_reachable(const doc::Document& whole, const Numbers& roots, const Numbers& added) {
  std::deque<doc::Ref> queue;
  for (std::uint32_t number : roots) {
    if (auto ref = ref_in(whole, number)) queue.push_back(*ref);
  }
  Numbers out = roots;
  while (!queue.empty() && out.size() < kMaxReachable) {
    auto object = whole.object(queue.front());
    queue.pop_front();
    if (!object) continue;
    std::vector<doc::Ref> refs;
    collect_refs(*object, refs);
    for (const doc::Ref& ref : refs) {
      if (added.contains(ref.number) && out.insert(ref.number).second) queue.push_back(ref);
    }
  }
  return out;
}

// A rule for one key of a dictionary: its verdict, or none for "compare the
// values". Either side may be missing.
using KeyRule = std::function<std::optional<bool>(std::string_view key, const doc::Value* before,
                                                  const doc::Value* after)>;

class Judge {
 public:
  Judge(const doc::Document& signed_revision, const doc::Document& whole,
        const RevisionChanges& changes, const LaterSignatures& later)
      : before_(signed_revision),
        after_(whole),
        changes_(changes),
        compare_(signed_revision, whole, ValueComparer::SameNumber::Equal) {
    collect_validation_data(later);
    collect_later(later.fields);
    collect_metadata();
    later_doc_timestamp_ = std::ranges::any_of(
        later.fields, [](const SignatureField* field) { return field->is_doc_timestamp; });
    catalog_ = ref_at(&whole.trailer(), "Root");
    const doc::Value catalog = catalog_of(whole);
    acroform_ = ref_at(catalog.dict(), "AcroForm");
    dests_ = ref_at(catalog.dict(), "Dests");
    fields_array_ = ref_at(value_at(whole, catalog.dict(), "AcroForm").dict(), "Fields");
    if (auto pages = signed_revision.pages()) {
      for (const doc::Ref& page : *pages) {
        pages_.insert(page.number);
        auto after = whole.object(page);
        if (auto annots = ref_at(after ? after->dict() : nullptr, "Annots")) {
          annots_arrays_.emplace(annots->number, page);
        }
      }
    }
  }

  ChangeVerdict verdict() {
    bool signatures = false;
    bool validation = false;
    for (std::uint32_t number : changes_.objects) {
      const std::optional<doc::Ref> before = ref_in(before_, number);
      const std::optional<doc::Ref> after = ref_in(after_, number);
      if (!after) return ChangeVerdict::Other;  // freed
      // Under another generation, references to the signed one find nothing.
      if (before && before->generation == after->generation &&
          compare_.equal_objects(*before, *after)) {
        continue;
      }
      if (validation_.contains(number)) {
        validation = true;
      } else if (later_objects_.contains(number)) {
        signatures = true;
      } else if (metadata_.contains(number)) {
        metadata_changed_ = true;
      } else if (!form_change_allowed(number)) {
        return ChangeVerdict::Other;
      }
    }
    if (!changes_.trailer_kept || !info_entry_allowed()) return ChangeVerdict::Other;
    // Metadata changes only beside validation data or a document timestamp.
    if (metadata_changed_ && !validation && !later_doc_timestamp_) return ChangeVerdict::Other;
    if (signatures) return ChangeVerdict::SignaturesAdded;
    return validation ? ChangeVerdict::ValidationData : ChangeVerdict::Other;
  }

 private:
  bool added(doc::Ref ref) const { return changes_.added.contains(ref.number); }

  // Whether an object the signed revision has differs only under `keys`.
  bool differs_only_by(doc::Ref ref, std::initializer_list<std::string_view> keys) {
    return !added(ref) && object_allowed(ref,
                                         [keys](std::string_view key, const doc::Value*,
                                                const doc::Value*) -> std::optional<bool> {
                                           if (std::ranges::find(keys, key) != keys.end())
                                             return true;
                                           return std::nullopt;
                                         });
  }

  // New objects that are validation data of the whole file, or of a later
  // signed revision and unmoved since; and the signed revision's own.
  void collect_validation_data(const LaterSignatures& later) {
    const Numbers before_data = validation_data(before_);
    for (std::uint32_t number :
         with_new_reachable(after_, validation_data(after_), changes_.added)) {
      if (changes_.added.contains(number) || before_data.contains(number)) {
        validation_.insert(number);
      }
    }
    if (!later.validation_data) return;
    for (std::uint32_t number : changes_.added) {
      if (later.validation_data->after(number, later.signed_end)) validation_.insert(number);
    }
  }

  void add_appearances(const doc::Dict* widget, Numbers& roots) {
    const doc::Value appearance = value_at(after_, widget, "AP");
    for (std::string_view key : {"N", "R", "D"}) {
      if (auto ref = ref_at(appearance.dict(), key); ref && added(*ref)) roots.insert(ref->number);
      const doc::Value states = value_at(after_, appearance.dict(), key);
      if (!states.get<doc::Dict>()) continue;
      for (const doc::DictEntry& state : states.get<doc::Dict>()->entries()) {
        const doc::Ref* ref = state.value.get<doc::Ref>();
        if (ref && added(*ref)) roots.insert(ref->number);
      }
    }
  }

  // The parts of the later signatures: a new signature dictionary; its field,
  // new or an empty signature field of the signed revision that gained /V
  // and /AP; its widgets, new or gaining /AP; their new appearance streams;
  // and what only those reach.
  void collect_later(const std::vector<const SignatureField*>& later) {
    Numbers roots;
    for (const SignatureField* field : later) {
      if (field->value && added(*field->value)) roots.insert(field->value->number);
      const bool field_new = added(field->field);
      auto before = before_.object(field->field);
      const bool was_empty = before && before->dict() && !before->dict()->find("V");
      if (field_new || (was_empty && differs_only_by(field->field, {"V", "AP"}))) {
        roots.insert(field->field.number);
        fields_.insert(field->field.number);
      }
      for (const doc::Ref& widget : field->widgets) {
        if (widget.number != field->field.number && !added(widget) &&
            !differs_only_by(widget, {"AP"})) {
          continue;
        }
        if (widget.number == field->field.number && !fields_.contains(widget.number)) continue;
        roots.insert(widget.number);
        widgets_.insert(widget.number);
        auto object = after_.object(widget);
        if (object) add_appearances(object->dict(), roots);
      }
    }
    later_objects_ = with_new_reachable(after_, roots, changes_.added);
  }

  // The whole file's information dictionary and catalog metadata stream
  // when they are new objects or the signed revision's own, updated as
  // metadata may be.
  void collect_metadata() {
    const doc::Value* before_info = before_.trailer().find("Info");
    const doc::Value* after_info = after_.trailer().find("Info");
    add_metadata(before_info ? before_info->get<doc::Ref>() : nullptr,
                 after_info ? after_info->get<doc::Ref>() : nullptr, info_update_allowed);
    const auto before_xmp = ref_at(catalog_of(before_).dict(), "Metadata");
    const auto after_xmp = ref_at(catalog_of(after_).dict(), "Metadata");
    add_metadata(before_xmp ? &*before_xmp : nullptr, after_xmp ? &*after_xmp : nullptr,
                 xmp_update_allowed);
  }

  void add_metadata(const doc::Ref* before, const doc::Ref* after,
                    bool (*allowed)(const doc::Value*, const doc::Value&)) {
    if (!after || !(added(*after) || (before && before->number == after->number))) return;
    auto new_object = after_.object(*after);
    if (!new_object) return;
    if (added(*after)) {
      if (allowed(nullptr, *new_object)) metadata_.insert(after->number);
      return;
    }
    auto old_object = before_.object(*before);
    if (old_object && allowed(&*old_object, *new_object) &&
        !used_beyond_metadata(before_, before->number)) {
      metadata_.insert(after->number);
    }
  }

  // The trailer's /Info: unchanged, or pointing at an allowed new
  // information dictionary (a metadata change).
  bool info_entry_allowed() {
    const doc::Value* before = before_.trailer().find("Info");
    const doc::Value* after = after_.trailer().find("Info");
    if (!after || (before && compare_.equal(*before, *after))) return true;
    const doc::Ref* ref = after->get<doc::Ref>();
    if (!ref || !metadata_.contains(ref->number)) return false;
    metadata_changed_ = true;
    return true;
  }

  // Every key of either dictionary passes `rule` or compares equal; an entry
  // under the empty name may go.
  bool dicts_allowed(const doc::Dict* before, const doc::Dict* after, const KeyRule& rule) {
    if (!before || !after) return false;
    auto allowed = [&](std::string_view key) {
      const doc::Value* a = before->find(key);
      const doc::Value* b = after->find(key);
      if (key.empty() && !b) return true;
      if (auto verdict = rule(key, a, b)) return *verdict;
      return a && b && compare_.equal(*a, *b);
    };
    return std::ranges::all_of(before->entries(),
                               [&](const doc::DictEntry& e) { return allowed(e.key); }) &&
           std::ranges::all_of(after->entries(),
                               [&](const doc::DictEntry& e) { return allowed(e.key); });
  }

  // An array that kept its earlier entries in order and grew only by
  // references to `allowed` objects; a missing array counts as empty.
  bool grown(const doc::Value* before, const doc::Value* after, const Numbers& allowed) {
    if (!after) return false;
    if (before && compare_.equal(*before, *after)) return true;
    const doc::Value old_list = before ? fetch(before_, *before) : doc::Value{doc::Array{}};
    const doc::Value new_list = fetch(after_, *after);
    const doc::Array* old_items = old_list.get<doc::Array>();
    const doc::Array* new_items = new_list.get<doc::Array>();
    if (!old_items || !new_items || new_items->size() < old_items->size()) return false;
    for (std::size_t i = 0; i < new_items->size(); ++i) {
      if (i < old_items->size()) {
        if (!compare_.equal((*old_items)[i], (*new_items)[i])) return false;
        continue;
      }
      const doc::Ref* ref = (*new_items)[i].get<doc::Ref>();
      if (!ref || !allowed.contains(ref->number)) return false;
    }
    return true;
  }

  // An AcroForm added, or one whose /Fields grew by the later fields and
  // whose /SigFlags changed.
  bool acroform_allowed(const doc::Value* before, const doc::Value* after) {
    if (!after) return false;
    if (before && compare_.equal(*before, *after)) return true;
    const doc::Value old_form = before ? fetch(before_, *before) : doc::Value{doc::Dict{}};
    const doc::Value new_form = fetch(after_, *after);
    return dicts_allowed(old_form.get<doc::Dict>(), new_form.get<doc::Dict>(),
                         [this](std::string_view key, const doc::Value* a,
                                const doc::Value* b) -> std::optional<bool> {
                           if (key == "SigFlags") return true;
                           if (key == "Fields") return grown(a, b, fields_);
                           return std::nullopt;
                         });
  }

  // An object of the signed revision whose dictionary changed only as `rule` allows.
  bool object_allowed(doc::Ref ref, const KeyRule& rule) {
    auto before = before_.object(ref);
    auto after = after_.object(ref);
    return before && after && dicts_allowed(before->dict(), after->dict(), rule);
  }

  bool catalog_allowed(doc::Ref ref) {
    return object_allowed(ref,
                          [this](std::string_view key, const doc::Value* a,
                                 const doc::Value* b) -> std::optional<bool> {
                            if (key == "DSS") return true;
                            if (key == "AcroForm") return acroform_allowed(a, b);
                            if (key == "Metadata") return metadata_entry_allowed(a, b);
                            return std::nullopt;
                          });
  }

  // The catalog's /Metadata unchanged, or pointing at an allowed stream.
  bool metadata_entry_allowed(const doc::Value* before, const doc::Value* after) {
    if (before && after && compare_.equal(*before, *after)) return true;
    const doc::Ref* ref = after ? after->get<doc::Ref>() : nullptr;
    if (!ref || !metadata_.contains(ref->number)) return false;
    metadata_changed_ = true;
    return true;
  }

  bool page_allowed(doc::Ref ref) {
    return object_allowed(ref,
                          [this](std::string_view key, const doc::Value* a,
                                 const doc::Value* b) -> std::optional<bool> {
                            if (key == "Annots") return grown(a, b, widgets_);
                            return std::nullopt;
                          });
  }

  // The signed revision's value under `key` of its catalog (or of its
  // AcroForm), for objects that may have moved to another number.
  doc::Value signed_catalog_value(std::string_view key) {
    return value_at(before_, catalog_of(before_).dict(), key);
  }

  // `number` is in use in the whole file.
  bool form_change_allowed(std::uint32_t number) {
    const doc::Ref ref = *ref_in(after_, number);
    const doc::Value object{ref};
    if (catalog_ && catalog_->number == number) return !added(ref) && catalog_allowed(ref);
    if (acroform_ && acroform_->number == number) {
      const doc::Value before = signed_catalog_value("AcroForm");
      return acroform_allowed(before.get<doc::Dict>() ? &before : nullptr, &object);
    }
    if (dests_ && dests_->number == number) {
      const doc::Value before = signed_catalog_value("Dests");
      return dicts_allowed(before.dict(), fetch(after_, object).dict(),
                           [](std::string_view, const doc::Value*, const doc::Value*) {
                             return std::optional<bool>{};
                           });
    }
    if (fields_array_ && fields_array_->number == number) {
      const doc::Value form = signed_catalog_value("AcroForm");
      const doc::Value fields = value_at(before_, form.dict(), "Fields");
      return grown(fields.get<doc::Array>() ? &fields : nullptr, &object, fields_);
    }
    if (pages_.contains(number)) return !added(ref) && page_allowed(ref);
    if (const auto page = annots_arrays_.find(number); page != annots_arrays_.end()) {
      auto before = before_.object(page->second);
      const doc::Value annots = value_at(before_, before ? before->dict() : nullptr, "Annots");
      return grown(annots.get<doc::Array>() ? &annots : nullptr, &object, widgets_);
    }
    return false;
  }

  const doc::Document& before_;
  const doc::Document& after_;
  const RevisionChanges& changes_;
  ValueComparer compare_;
  Numbers validation_;
  Numbers later_objects_;
  Numbers fields_;
  Numbers widgets_;
  std::optional<doc::Ref> catalog_, acroform_, dests_, fields_array_;
  Numbers metadata_;  // the information dictionary and XMP stream, updated as allowed
  bool metadata_changed_ = false;
  bool later_doc_timestamp_ = false;
  Numbers pages_;                                    // of the signed revision
  std::map<std::uint32_t, doc::Ref> annots_arrays_;  // an /Annots array object -> its page
};

}  // namespace

ChangeVerdict judge_changes(const doc::Document& signed_revision, const doc::Document& whole,
                            const RevisionChanges& changes, const LaterSignatures& later) {
  return Judge(signed_revision, whole, changes, later).verdict();
}

}  // namespace kalvex::verify::pdf

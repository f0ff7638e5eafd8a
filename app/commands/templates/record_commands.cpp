/*
 * Runs the template and person commands through one set of function templates, so both record
 * kinds go through the same steps: check the store, do the operation, turn a store error into
 * text, write the result as JSON. The public functions only pick the store and, for a save, the
 * member that holds the id. A store that could not be opened arrives as an error value, which the
 * helpers return before using it.
 */
#include "app/commands/templates/record_commands.hpp"

#include "app/commands/templates/store_handles.hpp"
#include "base/json_emitter.hpp"
#include "core/templates/clock.hpp"
#include "core/templates/ids.hpp"

namespace kalvex::commands::templates {
namespace {

namespace core = kalvex::templates;

// These overloads choose the writer by record type. They must stay above the templates that call
// them, since argument-dependent lookup searches the records' own namespace and not this one.
std::string compact(const core::Template& t) { return core::template_to_compact(t); }
std::string compact(const core::Person& p) { return core::person_to_compact(p); }

template <class Record>
std::string compact_array(const std::vector<Record>& records) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_array();
  // The record is already JSON text, so it goes in as it is; quoting it would turn each element
  // into a string.
  for (const Record& record : records) out.raw(compact(record));
  out.end_array();
  return out.take();
}

template <class Store>
Reply list(const std::expected<Store, std::string>& store) {
  if (!store) return std::unexpected(store.error());
  auto records = store->list();
  if (!records) return std::unexpected(core::display(records.error()));
  return compact_array(*records);
}

template <class Store>
Reply get(const std::expected<Store, std::string>& store, std::string_view id) {
  if (!store) return std::unexpected(store.error());
  auto record = store->load(id);
  if (!record) return std::unexpected(core::display(record.error()));
  return compact(*record);
}

// `id` is a pointer to member because a template is keyed by `id` and a person by `role_id`. The
// record is changed in place, and the reply is written from that same object.
template <class Store, class Record>
Reply save(const std::expected<Store, std::string>& store, Record& record,
           std::string Record::*id) {
  const std::string now = core::now_rfc3339_tr();
  // Only an empty id marks a new record. One sent with an id keeps the created_at it came with, so
  // a caller editing a record has to send that back. The clock is read once, which makes both
  // times of a new record equal.
  if ((record.*id).empty()) {
    record.*id = core::ids::new_ulid();
    record.created_at = now;
  }
  record.updated_at = now;
  if (!store) return std::unexpected(store.error());
  if (auto saved = store->save(record); !saved)
    return std::unexpected(core::display(saved.error()));
  return compact(record);
}

template <class Store>
Reply remove(const std::expected<Store, std::string>& store, std::string_view id) {
  if (!store) return std::unexpected(store.error());
  if (auto removed = store->remove(id); !removed) {
    return std::unexpected(core::display(removed.error()));
  }
  // A delete has no result, but a reply must still be JSON text, hence the literal null.
  return std::string("null");
}

}  // namespace

std::expected<core::Template, std::string> read_template_argument(const json::Value& value) {
  auto record = core::template_from_value(value);
  if (!record) return std::unexpected(record.error().message);
  return std::move(*record);
}

std::expected<core::Person, std::string> read_person_argument(const json::Value& value) {
  auto record = core::person_from_value(value);
  if (!record) return std::unexpected(record.error().message);
  return std::move(*record);
}

Reply template_list() { return list(template_store()); }
Reply template_get(std::string_view id) { return get(template_store(), id); }
Reply template_save(core::Template record) {
  return save(template_store(), record, &core::Template::id);
}
Reply template_delete(std::string_view id) { return remove(template_store(), id); }

Reply person_list() { return list(person_store()); }
Reply person_get(std::string_view id) { return get(person_store(), id); }
Reply person_save(core::Person record) {
  return save(person_store(), record, &core::Person::role_id);
}
Reply person_delete(std::string_view id) { return remove(person_store(), id); }

}  // namespace kalvex::commands::templates

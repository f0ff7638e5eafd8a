#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/commands/templates/reply.hpp"
#include "base/json.hpp"
#include "core/templates/model.hpp"
#include "core/templates/person.hpp"

// template_list, template_get, template_save, template_delete and their
// person twins. Records travel as compact JSON; every error is one text.
namespace kalvex::commands::templates {

// The `template` and `person` arguments, read by the record's own rules
// (the last of a repeated key kept). The error is the reader's reason,
// e.g. "missing field `role_name`", for the dispatcher's argument error.
std::expected<kalvex::templates::Template, std::string> read_template_argument(
    const json::Value& value);
std::expected<kalvex::templates::Person, std::string> read_person_argument(
    const json::Value& value);

Reply template_list();
Reply template_get(std::string_view id);
// A record with an empty id gets a new ULID and its creation time; every
// save stamps the update time. Answers the record as sent with those filled
// in (the file holds the forced kind and the cleaned appearances).
Reply template_save(kalvex::templates::Template record);
Reply template_delete(std::string_view id);

Reply person_list();
Reply person_get(std::string_view id);
Reply person_save(kalvex::templates::Person record);
Reply person_delete(std::string_view id);

}  // namespace kalvex::commands::templates

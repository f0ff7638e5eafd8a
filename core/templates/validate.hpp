#pragma once

#include <cstdint>
#include <vector>

#include "core/appearance/policy.hpp"
#include "core/templates/bundle.hpp"
#include "core/templates/findings.hpp"

namespace kalvex::templates::bundle {

// Checks a parsed bundle as read (before anything is cleaned) and lists the
// findings in the order: kind, format version, structure, per-slot page,
// bounds and colour, duplicate role names, leaked values, checksum. A wrong
// kind is the only finding; a structure failure ends the list.
std::vector<ImportFinding> validate_bundle(const Bundle& bundle);

struct PolicyLeaks {
  std::uint32_t cert_values = 0;  // from-cert lines that carry a custom value
  std::uint32_t email_lines = 0;  // lines whose key is an e-mail key
};
PolicyLeaks policy_leaks(const std::vector<appearance::TextLine>& lines);

// Removes from every appearance of the template's slots and of the persons
// the certificate values and the e-mail lines, keeping the other lines in
// their order.
void sanitize_bundle(Bundle& bundle);
// The same for the slots of one template.
void sanitize_template(Template& record);

// The templates' JSON values compared: every member counts, and an integer
// never equals a floating-point number.
bool template_content_equal(const Template& a, const Template& b);
bool person_content_equal(const Person& a, const Person& b);

}  // namespace kalvex::templates::bundle

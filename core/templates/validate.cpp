/*
 * Checks a parsed bundle and reports what is wrong as a list of findings, and separately cleans
 * it. Validation takes the bundle as const and runs from the outside in: kind, version and
 * structure first, then slots, role names, leaks and checksum. Cleaning changes the records in
 * place, so validation has to run before it, or there are no leaks left to count. Both sides use
 * the same e-mail key test. The content comparisons work on the records' JSON values.
 */
#include "core/templates/validate.hpp"

#include <algorithm>
#include <cmath>

#include "base/json_canonical.hpp"
#include "core/appearance/resolve.hpp"
#include "core/appearance/signer_text.hpp"
#include "core/appearance/unicode.hpp"
#include "core/templates/checksum.hpp"

namespace kalvex::templates::bundle {
namespace {

// Rectangles may overshoot the page by rounding, not more.
constexpr double kBoundsLimit = 1.000000001;

// Returns the first problem only, as text for the StructureInvalid finding. The slot id is quoted
// in the message even when it is the empty part.
std::optional<std::string> structure_problem(const Template& t) {
  if (t.id.empty()) return "şablon kimliği (id) boş";
  if (appearance::is_blank(t.name)) return "şablon adı boş";
  for (const Slot& slot : t.slots) {
    if (slot.slot_id.empty() || appearance::is_blank(slot.role_name)) {
      return "'" + slot.slot_id + "' alanında kimlik/rol adı eksik";
    }
  }
  return std::nullopt;
}

// Coordinates are fractions of the page. With x = 0.9, a width of 0.1000000005 reaches
// 1.0000000005 and passes, while 0.11 reaches 1.01 and fails. A zero width or height fails too.
bool inside_page(const coords::FractionRect& r) {
  // Written so that a NaN fails.
  return r.x >= 0 && r.y >= 0 && r.w > 0 && r.x + r.w <= kBoundsLimit && r.h > 0 &&
         r.y + r.h <= kBoundsLimit;
}

bool is_hex_colour(std::string_view color) {
  if (color.size() != 7 || color[0] != '#') return false;
  return std::all_of(color.begin() + 1, color.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

void check_slots(const Template& t, std::vector<ImportFinding>& findings) {
  for (const Slot& slot : t.slots) {
    // A slot's page must be described by an entry in the template's page list; the pages are
    // matched by number, not by position in the list.
    const bool described =
        std::any_of(t.pages.begin(), t.pages.end(),
                    [&slot](const TemplatePage& p) { return p.page == slot.page; });
    if (!described) findings.push_back(finding::SlotPageOutOfRange{slot.slot_id, slot.page});
    if (!inside_page(slot.rect_fraction))
      findings.push_back(finding::SlotOutOfBounds{slot.slot_id});
    if (!is_hex_colour(slot.color))
      findings.push_back(finding::InvalidColor{slot.slot_id, slot.color});
  }
}

// Reports a repeated name once however often it recurs: roles A, B, A, A give one finding for A.
// Names are compared byte for byte. The views point into the template's slots, so only the finding
// makes a copy.
void check_role_names(const Template& t, std::vector<ImportFinding>& findings) {
  std::vector<std::string_view> seen;
  std::vector<std::string_view> repeated;
  for (const Slot& slot : t.slots) {
    const std::string_view name = slot.role_name;
    if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
      seen.push_back(name);
    } else if (std::find(repeated.begin(), repeated.end(), name) == repeated.end()) {
      repeated.push_back(name);
      findings.push_back(finding::DuplicateRoleName{std::string(name)});
    }
  }
}

// Adds up the leaks of slots and persons, so each sort yields at most one finding. Two slots and
// one person with one certificate value each give a single finding of 3. Nothing is removed here.
void check_leaks(const Bundle& b, std::vector<ImportFinding>& findings) {
  PolicyLeaks total;
  const auto add = [&total](const appearance::AppearancePolicy& policy) {
    const PolicyLeaks leaks = policy_leaks(policy.text_lines);
    total.cert_values += leaks.cert_values;
    total.email_lines += leaks.email_lines;
  };
  for (const Slot& slot : b.template_record.slots) add(slot.appearance);
  for (const Person& person : b.persons) add(person.appearance);
  if (total.cert_values > 0) findings.push_back(finding::CertValueStripped{total.cert_values});
  if (total.email_lines > 0) findings.push_back(finding::EmailLineStripped{total.email_lines});
}

void sanitize_policy(appearance::AppearancePolicy& policy) {
  appearance::sanitize_cert_agnostic(policy.text_lines);
  std::erase_if(policy.text_lines, [](const appearance::TextLine& line) {
    return appearance::is_email_key(line.key);
  });
}

}  // namespace

PolicyLeaks policy_leaks(const std::vector<appearance::TextLine>& lines) {
  PolicyLeaks leaks;
  for (const appearance::TextLine& line : lines) {
    // The two tests are independent: a from-cert line with a custom value and an e-mail key counts
    // in both totals.
    if (line.source == appearance::TextSource::FromCert && line.custom_value) ++leaks.cert_values;
    if (appearance::is_email_key(line.key)) ++leaks.email_lines;
  }
  return leaks;
}

std::vector<ImportFinding> validate_bundle(const Bundle& b) {
  if (b.kind != kBundleKind) return {finding::WrongKind{b.kind}};
  std::vector<ImportFinding> findings;
  // A newer version does not end the checks, so other findings can follow it.
  if (b.format_version >= 2) {
    findings.push_back(finding::FutureFormatVersion{b.format_version, kFormatVersion});
  }
  if (auto problem = structure_problem(b.template_record)) {
    findings.push_back(finding::StructureInvalid{std::move(*problem)});
    return findings;
  }
  check_slots(b.template_record, findings);
  check_role_names(b.template_record, findings);
  check_leaks(b, findings);
  if (b.checksum.empty()) {
    findings.push_back(finding::ChecksumMissing{});
  } else if (std::string actual = compute_checksum(b); actual != b.checksum) {
    findings.push_back(finding::ChecksumMismatch{b.checksum, std::move(actual)});
  }
  return findings;
}

void sanitize_template(Template& record) {
  for (Slot& slot : record.slots) sanitize_policy(slot.appearance);
}

void sanitize_bundle(Bundle& b) {
  sanitize_template(b.template_record);
  for (Person& person : b.persons) sanitize_policy(person.appearance);
}

bool template_content_equal(const Template& a, const Template& b) {
  // A field takes part only through template_to_value, so one that is not written there is not
  // compared.
  return json::same_value(template_to_value(a), template_to_value(b));
}

bool person_content_equal(const Person& a, const Person& b) {
  return json::same_value(person_to_value(a), person_to_value(b));
}

}  // namespace kalvex::templates::bundle

#pragma once

#include <string>

#include "app/commands/templates/reply.hpp"

namespace kalvex::commands::templates {

// template_resolve_placement: the stored template's first slot of the role,
// resolved for the signer's names and today's date at +03:00, as a compact
// SlotPlacement. Writes nothing.
Reply template_resolve_placement(std::string template_id, std::string role_name,
                                 std::string signer_subject_dn, std::string signer_issuer_dn);

}  // namespace kalvex::commands::templates

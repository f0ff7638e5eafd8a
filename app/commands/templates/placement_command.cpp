/*
 * Loads the stored template, builds the signer's view from the two names and gives both to the
 * placement resolver; the first step that fails ends the call with its text.
 */
#include "app/commands/templates/placement_command.hpp"

#include "app/commands/templates/store_handles.hpp"
#include "core/templates/clock.hpp"
#include "core/templates/placement.hpp"

namespace kalvex::commands::templates {

namespace core = kalvex::templates;

Reply template_resolve_placement(std::string template_id, std::string role_name,
                                 std::string signer_subject_dn, std::string signer_issuer_dn) {
  auto store = template_store();
  if (!store) return std::unexpected(store.error());
  auto record = store->load(template_id);
  if (!record) return std::unexpected(core::display(record.error()));
  const auto signer = appearance::CertView::from_dn(signer_subject_dn, signer_issuer_dn);
  // The date comes from the +03:00 clock, so it can be a day ahead of UTC: 22:30 UTC is already
  // 01:30 on the next date.
  auto placed = core::placement::resolve_my_placement(
      *record, core::placement::ByRoleName{std::move(role_name)}, signer,
      core::now_offset_tr().local_date());
  if (!placed) return std::unexpected(core::placement::display(placed.error()));
  return core::placement::placement_to_compact(*placed);
}

}  // namespace kalvex::commands::templates

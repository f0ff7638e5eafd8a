// A person not yet saved: an empty id makes the store give it one.
import { defaultSlotPolicy, kPersonKind, kSchemaVersion, kSlotPalette } from "../templates/slotValues";
import type { Person } from "../templates/templateRecord";

export function newPersonDraft(): Person {
  return {
    schema_version: kSchemaVersion,
    kind: kPersonKind,
    role_id: "",
    role_name: "Yeni Kişi",
    appearance: defaultSlotPolicy(),
    default_color: kSlotPalette[0],
    created_at: "",
    updated_at: "",
  };
}

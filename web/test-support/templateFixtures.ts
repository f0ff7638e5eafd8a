// Template and person records as the template commands answer them.
import { createHash } from "node:crypto";

export const kPolicy = {
  text_lines: [
    { key: "signer_name", source: "from-cert", enabled: true },
    { key: "email", source: "from-cert", enabled: true },
  ],
  layout: "image-left",
  image_ratio: 40,
  border: true,
  show_emblem: true,
};

export function slot(id: string, roleName: string, page = 0, extra: Record<string, unknown> = {}) {
  return {
    slot_id: id,
    role_name: roleName,
    page,
    rect_fraction: { x: 0.1, y: 0.1, w: 0.3, h: 0.1 },
    appearance: kPolicy,
    color: "#1a73e8",
    ...extra,
  };
}

export function templateRecord(id: string, name: string, extra: Record<string, unknown> = {}) {
  return {
    schema_version: 1,
    kind: "kalvex.template",
    id,
    name,
    pages: [{ page: 0, w: 600, h: 800, rotate: 0, llx: 0, lly: 0 }],
    slots: [slot(`${id}-S1`, "Onaylayan")],
    created_at: "2026-02-01T09:00:00Z",
    updated_at: "2026-02-01T09:00:00Z",
    ...extra,
  };
}

export function person(id: string, roleName: string, extra: Record<string, unknown> = {}) {
  return {
    schema_version: 1,
    kind: "kalvex.person",
    role_id: id,
    role_name: roleName,
    appearance: kPolicy,
    default_color: "#2e7d32",
    created_at: "2026-02-01T09:00:00Z",
    updated_at: "2026-02-01T09:00:00Z",
    ...extra,
  };
}

export function sha256OfBase64(base64: string): string {
  return createHash("sha256").update(Buffer.from(base64, "base64")).digest("hex");
}

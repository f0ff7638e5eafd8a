// A fresh id for a drawn field.
export function newFieldId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `f${Math.random().toString(36).slice(2)}`;
}

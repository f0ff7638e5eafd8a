// The template and person records as the template commands read and write them.
import type { AppearancePolicy, FractionRect, SignatureLevel } from "../viewer/workspaceStore";

export interface TemplatePage {
  page: number;
  w: number;
  h: number;
  rotate: number;
  llx: number;
  lly: number;
}

export interface Slot {
  slot_id: string;
  role_name: string;
  person_ref?: string;
  page: number;
  rect_fraction: FractionRect;
  appearance: AppearancePolicy;
  color: string;
}

export interface SourceRef {
  file_name?: string;
  sha256?: string;
}

// Keys beyond these are kept by the store and must come back unchanged.
export interface TemplateRecord {
  schema_version: number;
  kind: string;
  id: string;
  name: string;
  source_ref?: SourceRef;
  pages: TemplatePage[];
  slots: Slot[];
  default_level?: SignatureLevel;
  default_tsa_id?: string;
  created_at: string;
  updated_at: string;
  [key: string]: unknown;
}

export interface Person {
  schema_version: number;
  kind: string;
  role_id: string;
  role_name: string;
  appearance: AppearancePolicy;
  default_color: string;
  created_at: string;
  updated_at: string;
  [key: string]: unknown;
}

// The record `sign_pdf` signs from, taken from the workspace and the choices
// at the moment an attempt starts.
import { withoutEmailLines } from "../appearance/withoutEmailLines";
import { archiveTsaUrlForRequest, timestampSourceForRequest, type TimestampSource } from "../tsa/tsaSelection";
import type {
  AppearancePolicy,
  FractionRect,
  OpenedPdf,
  PageGeom,
  SignatureField,
  SignatureLevel,
} from "../viewer/workspaceStore";
import { levelOf } from "./signatureLevels";

export interface SignRequest {
  pdf_path: string;
  field: { page: number; rect_fraction: FractionRect; page_geom: PageGeom };
  appearance: AppearancePolicy;
  cert_thumbprint: string;
  expected_sha256?: string;
  confirm_final_try: boolean;
  confirm_revocation_unavailable: boolean;
  level: SignatureLevel;
  archive_tsa_url?: string;
  timestamp_source?: TimestampSource;
  pin: string;
}

export interface SignInputs {
  pdf: OpenedPdf;
  target: SignatureField;
  geom: PageGeom;
  policy: AppearancePolicy;
  certThumbprint: string;
  pin: string;
  confirmFinalTry: boolean;
  confirmRevocationUnavailable: boolean;
}

export function buildSignRequest(inputs: SignInputs): SignRequest {
  const level = levelOf(inputs.target);
  const request: SignRequest = {
    pdf_path: inputs.pdf.path,
    field: { page: inputs.target.page, rect_fraction: inputs.target.fraction, page_geom: inputs.geom },
    appearance: withoutEmailLines(inputs.policy),
    cert_thumbprint: inputs.certThumbprint,
    confirm_final_try: inputs.confirmFinalTry,
    confirm_revocation_unavailable: inputs.confirmRevocationUnavailable,
    level,
    pin: inputs.pin,
  };
  if (inputs.pdf.sha256 !== undefined) request.expected_sha256 = inputs.pdf.sha256;
  const archive = level === "B-LTA" ? archiveTsaUrlForRequest() : undefined;
  if (archive !== undefined) request.archive_tsa_url = archive;
  const source = timestampSourceForRequest();
  if (source !== undefined) request.timestamp_source = source;
  return request;
}

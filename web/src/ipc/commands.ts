// Thin wrappers of the shell's own commands; each simply calls the command.
import { callCommand } from "./bridge";

export interface ClientError {
  message: string;
  stack: string | null;
  url: string | null;
  line: number | null;
  col: number | null;
}

export const appReady = (): Promise<null> => callCommand("app_ready");
export const forceShow = (): Promise<null> => callCommand("force_show");
export const appVersion = (): Promise<string> => callCommand("app_version");
export const openExternal = (url: string): Promise<null> => callCommand("open_external", { url });
export const exitApp = (): Promise<null> => callCommand("exit_app");
export const openLogDir = (): Promise<string | null> => callCommand<string>("open_log_dir").catch(() => null);
export const logClientError = (report: ClientError): Promise<null> =>
  callCommand("log_client_error", { ...report });

// Fire-and-forget forms for the places whose failures are ignored.
export function ignoreFailure(call: Promise<unknown>): void {
  call.catch(() => undefined);
}

// The text a failed command shows: its own error text when it has anything
// but blanks, else the screen's fixed sentence. Commands reject with a text;
// anything else a rejection carries is no message for the user.
export function failureText(reason: unknown, fallback: string): string {
  return typeof reason === "string" && reason.trim() !== "" ? reason : fallback;
}

// The error line of the sign-in forms, shown only when there is an error.
export function AuthErrorLine({ error }: { error: string | null }) {
  return error ? (
    <p className="auth__error" role="alert">
      {error}
    </p>
  ) : null;
}

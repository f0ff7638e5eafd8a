#pragma once

#include <string_view>

// What the program and its token child processes agree on: how a child is
// started, what it prints and how it exits. The children are the sign-worker
// (its own executable), and the listing child and the module probe (modes of
// the main program). Both sides include this header, so neither keeps its
// own copy of a code or a marker.
namespace kalvex::token_child {

// The sign-worker: `sign-worker <module> <sha256 hex> <ckaid hex or "">`, or
// `sign-worker <module> VERIFY_ONLY ""`, with the PIN on standard input.
inline constexpr std::string_view kSignWorkerFileName = "sign-worker";
inline constexpr std::string_view kVerifyOnlyArgument = "VERIFY_ONLY";
// An absolute path that replaces the sign-worker beside the executable.
inline constexpr std::string_view kSignWorkerVariable = "KALVEX_SIGN_WORKER";

// The held session: `sign-worker <module> SESSION <ckaid hex or "">`. Its
// standard input brings the PIN as the first line, then one hash (64
// lower-case hexadecimal digits) a line; once logged in it prints the ready
// line, then for each hash one line: the Base64 signature, or the error
// prefix, an exit code of the list below, a space and the English text. The
// end of its input makes it log out, finalise the module and exit with 0. A
// login or set-up failure ends it before the ready line with the codes below.
inline constexpr std::string_view kSessionArgument = "SESSION";
inline constexpr std::string_view kSessionReadyLine = "READY";
inline constexpr std::string_view kSessionErrorPrefix = "ERR ";

inline constexpr int kSignExitOk = 0;
inline constexpr int kSignExitUsage = 2;
inline constexpr int kSignExitLoginFailed = 3;
inline constexpr int kSignExitProtocol = 4;
inline constexpr int kSignExitModuleLoad = 5;
inline constexpr int kSignExitAmbiguousKey = 6;

// Printed on standard output by the listing child and the probe once the
// module is loaded, so a child that hangs afterwards is known to have loaded it.
inline constexpr std::string_view kModuleLoadedMarker = "<<KALVEX_MODULE_LOADED>>";

// The listing child: the program started with this variable naming a module.
inline constexpr std::string_view kListCertsModuleVariable = "KALVEX_LIST_CERTS_MODULE";
inline constexpr std::string_view kListBeginMarker = "<<KALVEX_LIST_JSON_BEGIN>>";
inline constexpr std::string_view kListEndMarker = "<<KALVEX_LIST_JSON_END>>";
// (The JSON writer cannot fail, so the serialisation failure code 3 is never given.)
inline constexpr int kListExitOk = 0;
inline constexpr int kListExitList = 4;
inline constexpr int kListExitLoad = 5;

// The probe: the program started with this first argument.
inline constexpr std::string_view kProbeArgument = "--probe";
inline constexpr std::string_view kProbeResultPrefix = "KALVEX_PROBE_RESULT ";
inline constexpr int kProbeExitOk = 0;
inline constexpr int kProbeExitUsage = 2;
inline constexpr int kProbeExitFailure = 4;

}  // namespace kalvex::token_child

#pragma once

#include <expected>
#include <string>

#include "app/commands/sign/outcome.hpp"
#include "app/commands/sign/sign_request.hpp"
#include "app/commands/sign/sign_services.hpp"

namespace kalvex::commands::sign {

// Signs one PDF: checks the session, the level and the file, finds the
// certificate on the token, runs the certificate gate, draws the appearance,
// checks the PIN state, has the token sign, adds the timestamps and the
// long-term data the level asks for, and saves where the user chooses.
// Nothing is written before the save dialog's answer; every refusal leaves
// the source as it was. The PIN is wiped on every exit. Blocks its thread.
std::expected<SignPdfOutcome, std::string> sign_pdf(SignPdfRequest request, SignServices& services);

}  // namespace kalvex::commands::sign

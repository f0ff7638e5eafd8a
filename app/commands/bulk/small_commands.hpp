#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/pin_gate/pin_gate.hpp"
#include "core/worker/worker_handle.hpp"
#include "platform/shell/shell.hpp"

// The bulk commands around a run: the token's PIN state before it, opening
// its results after it. Errors are the Turkish texts the page shows.
namespace kalvex::commands::bulk {

inline constexpr std::string_view kRevealFailed =
    "Klasör açılamadı. Yolu dosya yöneticisinde açın.";

// The PIN gate the token's flags describe; "ok" when no token is inserted,
// else the token error's Turkish text.
std::expected<pin_gate::PinGate, std::string> pin_status(worker::TokenWorker& worker);

// Hands a path the current bulk run produced to the system opener;
// any other path, or an opener that fails, gives kRevealFailed and for the
// former nothing is started.
std::expected<void, std::string> reveal(shell::Shell& shell, std::string_view path);

}  // namespace kalvex::commands::bulk

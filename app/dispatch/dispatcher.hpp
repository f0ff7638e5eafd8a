#pragma once

#include "app/dispatch/managed_state.hpp"
#include "platform/shell/call.hpp"

namespace kalvex::dispatch {

// Routes one call by its exact name: false (the call untouched) for a name
// the table does not have. A synchronous command is answered before this
// returns; an asynchronous one moves into a task of the task pool. Either
// way the arguments are read first and a bad one answers its error without
// the body running. A body that throws answers could_not_complete(), never
// the exception's text.
bool dispatch_command(App& app, shell::Call& call);

// dispatch_command bound to `app`, for the shell (`app` outlives it).
shell::CommandHandler make_dispatcher(App& app);

}  // namespace kalvex::dispatch

#pragma once

#include "core/worker/command.hpp"
#include "core/worker/token_ops.hpp"
#include "platform/runtime/channel.hpp"

namespace kalvex::worker {

// Serves commands one at a time, in arrival order, until every sender is gone.
// Between commands it keeps the route table (thumbprint to module, slot and
// vendor), replaced whole by every listing.
void worker_loop(runtime::Channel<Pkcs11Command>::Receiver commands, TokenOps ops);

}  // namespace kalvex::worker

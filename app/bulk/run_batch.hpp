#pragma once

#include <memory>

#include "app/bulk/batch_config.hpp"
#include "base/secret_buffer.hpp"
#include "core/batch_signer/batch_signer.hpp"
#include "core/bulk/cancel_flag.hpp"
#include "core/bulk/events.hpp"

namespace kalvex::bulk::orchestrator {

// Carries out one bulk run: prepares the files ahead on the blocking pool,
// signs them one after another through `signer`, writes each output, keeps
// the report, failure folders and audit entries, and reports every step to
// `sink`. It stops on the user's cancel (read before signing begins and
// before each file), on a token problem that dooms every further file, on a
// full disk and after three timestamp failures in a row. Never fails as a
// whole; blocks its thread until the run has ended. The PIN is zeroed on
// every path.
BatchOutcome run_batch(BatchConfig config, SecretBuffer pin,
                       std::unique_ptr<batch_signer::BatchSigner> signer, const CancelFlag& cancel,
                       events::SharedSink sink, std::shared_ptr<PinGateReader> gate_reader);

}  // namespace kalvex::bulk::orchestrator

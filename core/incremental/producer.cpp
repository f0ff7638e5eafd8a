/*
 * Keeps one process-wide producer record: call_once lets the first set_producer() store it, and
 * producer() hands out a reference without locking.
 */
#include "core/incremental/producer.hpp"

#include <mutex>

namespace kalvex::incremental {
namespace {

std::once_flag g_once;
std::optional<Producer> g_producer;

}  // namespace

bool set_producer(Producer producer) {
  bool stored = false;
  std::call_once(g_once, [&] {
    g_producer = std::move(producer);
    stored = true;
  });
  return stored;
}

const std::optional<Producer>& producer() { return g_producer; }

}  // namespace kalvex::incremental

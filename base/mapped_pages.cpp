#include "base/mapped_pages.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kalvex::file {
namespace {

// One watched range. The handler may run on any thread at any moment, so
// it reads a slot only through its sequence number: odd while the slot is
// rewritten, and changed by every rewrite, so a read that saw the same even
// number before and after saw one range whole.
struct Slot {
  std::atomic<std::uint64_t> sequence{0};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> lost{false};
  bool taken = false;  // under g_writers
};

// More than the threads that ever verify at once, each with a file and its
// original.
constexpr std::size_t kSlots = 128;
std::array<Slot, kSlots> g_slots;
std::mutex g_writers;
struct sigaction g_previous {};

void write_range(Slot& slot, std::uintptr_t begin, std::uintptr_t end) {
  slot.sequence.fetch_add(1, std::memory_order_acq_rel);
  slot.begin.store(begin, std::memory_order_release);
  slot.end.store(end, std::memory_order_release);
  slot.sequence.fetch_add(1, std::memory_order_acq_rel);
}

struct Range {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

Range read_range(const Slot& slot) {
  for (;;) {
    const std::uint64_t before = slot.sequence.load(std::memory_order_acquire);
    if (before % 2 != 0) continue;
    const Range range{slot.begin.load(std::memory_order_acquire),
                      slot.end.load(std::memory_order_acquire)};
    if (slot.sequence.load(std::memory_order_acquire) == before) return range;
  }
}

// Known before any handler runs: a local static's first use takes a lock.
const std::uintptr_t g_page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));

// Maps zeros over the page at `address` when a watched range holds it. Only
// atomics and system calls, as a signal handler may use; mmap is a plain
// system call here.
bool zero_fill(std::uintptr_t address) {
  for (Slot& slot : g_slots) {
    const Range range = read_range(slot);
    if (address < range.begin || address >= range.end) continue;
    void* page = reinterpret_cast<void*>(address & ~(g_page_size - 1));
    if (::mmap(page, g_page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED) {
      return false;
    }
    slot.lost.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

// What would have happened without us: the previous handler, or the default
// action (a fault raised again with an ignored signal would only fault again).
void pass_on(int signal, siginfo_t* info, void* context) {
  if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
    g_previous.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previous.sa_handler == SIG_IGN && info->si_code <= 0) return;
  if (g_previous.sa_handler != SIG_IGN && g_previous.sa_handler != SIG_DFL) {
    g_previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
  // si_code > 0: raised by the kernel for a fault, not sent by a process.
  if (info->si_code > 0 && zero_fill(reinterpret_cast<std::uintptr_t>(info->si_addr))) return;
  pass_on(signal, info, context);
}

void install_handler() {
  // The previous disposition is known before ours can run.
  ::sigaction(SIGBUS, nullptr, &g_previous);
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

std::optional<WatchedPages> WatchedPages::watch(const std::uint8_t* data, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, install_handler);
  const std::lock_guard lock(g_writers);
  for (std::size_t k = 0; k < kSlots; ++k) {
    Slot& slot = g_slots[k];
    if (slot.taken) continue;
    slot.taken = true;
    slot.lost.store(false, std::memory_order_release);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    write_range(slot, begin, begin + size);
    return WatchedPages(k);
  }
  return std::nullopt;
}

WatchedPages::WatchedPages(WatchedPages&& other) noexcept : slot_(other.slot_) {
  other.slot_.reset();
}

WatchedPages& WatchedPages::operator=(WatchedPages&& other) noexcept {
  if (this != &other) {
    stop();
    slot_ = other.slot_;
    other.slot_.reset();
  }
  return *this;
}

WatchedPages::~WatchedPages() { stop(); }

void WatchedPages::stop() {
  if (!slot_) return;
  const std::lock_guard lock(g_writers);
  Slot& slot = g_slots[*slot_];
  write_range(slot, 0, 0);
  slot.taken = false;
  slot_.reset();
}

bool WatchedPages::lost() const {
  return slot_ && g_slots[*slot_].lost.load(std::memory_order_acquire);
}

void release_pages(ByteView range) {
  if (range.size() < g_page_size) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(range.data());
  const std::uintptr_t end = begin + range.size();
  const std::lock_guard lock(g_writers);
  for (const Slot& slot : g_slots) {
    if (!slot.taken) continue;
    const Range watched = read_range(slot);
    if (begin < watched.begin || end > watched.end) continue;
    // Whole pages of the range only.
    const std::uintptr_t first = (begin + g_page_size - 1) & ~(g_page_size - 1);
    const std::uintptr_t last = end & ~(g_page_size - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    return;
  }
}

}  // namespace kalvex::file

/*
 * Maps memory for an alternate signal stack and registers it with the kernel through a
 * thread_local object, so setup and release follow the thread's life. The first call on a thread
 * builds the object; later calls find it built.
 */
#include "platform/thread/signal_stack.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace kalvex::thread {
namespace {

// Room for the crash handler: its fixed buffers and a backtrace.
constexpr std::size_t kMinimumSize = 64 * 1024;

// Owns one thread's alternate stack; switched off and unmapped at thread exit.
class SignalStack {
 public:
  SignalStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    const long wanted = ::sysconf(_SC_SIGSTKSZ);
    // sysconf gives -1 when it has no answer, which leaves the 64 KiB minimum.
    size_ = std::max(kMinimumSize, wanted > 0 ? static_cast<std::size_t>(wanted) : 0);
    void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t alternate{};
    alternate.ss_sp = memory;
    alternate.ss_size = size_;
    if (::sigaltstack(&alternate, nullptr) != 0) {
      ::munmap(memory, size_);
      return;
    }
    // Set only after registration succeeds, so the destructor leaves alone a stack this object did
    // not install.
    memory_ = memory;
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;
  ~SignalStack() {
    if (memory_ == nullptr) return;
    stack_t off{};
    // The kernel must stop using the stack before its memory is unmapped.
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory_, size_);
  }

 private:
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

void ensure_signal_stack() { thread_local SignalStack stack; }

}  // namespace kalvex::thread

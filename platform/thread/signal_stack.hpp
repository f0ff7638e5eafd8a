#pragma once

namespace kalvex::thread {

// Gives the calling thread an alternate signal stack of its own, unless it
// has one already. A fatal-signal handler installed with SA_ONSTACK then
// runs even when the thread's own stack is what overflowed. The stack is
// released when the thread ends. Threads started with thread::start get one
// without asking; the main thread calls this itself.
void ensure_signal_stack();

}  // namespace kalvex::thread

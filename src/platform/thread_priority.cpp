#include "thread_priority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void lower_this_thread_priority() {
#if defined(__linux__)
  // On Linux the nice value belongs to the thread: 10 gives it about a tenth of the weight of a
  // thread at 0 when they share a core.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

#include "stopped.h"

#include "record.h"

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one state a signal handler can reach: the data file's descriptor.
std::atomic<int> guarded{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// Only calls that are safe in a signal handler: the file's length as the
// system has it (a write may be under way), cut to the lead byte and whole
// records, then the signal again with its own action.
extern "C" void stop(int signal) {
    int fd = guarded.load(std::memory_order_relaxed);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 1 && wholelength(st.st_size) != st.st_size)
        static_cast<void>(ftruncate(fd, static_cast<off_t>(wholelength(st.st_size))));
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void catchstops() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, stop);
}

void guarddata(int fd) {
    guarded.store(fd, std::memory_order_relaxed);
}

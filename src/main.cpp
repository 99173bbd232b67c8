// vzconv: converts the text source vzdata.txt in the current directory into
// the data file vzdata.dat. Arguments are ignored.
#include "run.h"
#include "stopped.h"

#include <csignal>

int main() {
    // A closed standard output must not end the run before the data file
    // is complete; the failed write is seen and reported in the status.
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG instead of killing the
    // process mid-record: handled like a full disk, whole records kept.
    std::signal(SIGXFSZ, SIG_IGN);
    // Stopped by Ctrl-C or a kill, the run leaves whole records.
    catchstops();
    return run(posixio);
}

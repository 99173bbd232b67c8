/*
 * Messages go to standard error, each led by the program's name; the help or version text goes to
 * standard output, where a failed write yields the caller's failure code.
 */
#include "cli.h"
#include "kernel.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

bool usage(const char* program, const char* format, ...) {
    std::fprintf(stderr, "%s: ", program);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\nTry '%s --help'.\n", program);
    return false;
}

bool isstdin(const char* path) {
    return std::strcmp(path, "-") == 0;
}

const char* shown(const char* path) {
    return isstdin(path) ? "standard input" : path;
}

void complain(const char* program, const char* path, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", program, shown(path), why);
}

int answer(const commandline& cl, int failure) {
    std::fputs(cl.answer, stdout);
    // Pointers are compared, not texts: readcommandline sets answer to help or version itself.
    if (cl.answer == cl.version)
        std::printf("kernel: %s\n", kernels().front()->name);
    // Buffered text may fail only at the flush; ferror recalls an earlier failed write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: cannot write: %s\n", cl.program, std::strerror(errno));
        return failure;
    }
    return 0;
}

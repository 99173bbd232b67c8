#include "sysio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory opens for reading here but cannot be read as a file; it is
// refused at the open, before the data file is touched.
int openread(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        int why = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

bool samefile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// /dev/null keeps nothing, so records and messages may both go there.
bool keepsnothing(const struct stat& s) {
    struct stat null {};
    return S_ISCHR(s.st_mode) && ::stat("/dev/null", &null) == 0 && s.st_rdev == null.st_rdev;
}

// Without O_TRUNC: the file is emptied only after it is known to be neither
// the text source (a hard or symbolic link to it) nor standard output (a
// link to /dev/stdout), where the records would be mixed with the console's
// messages, in a file, a pipe or on a terminal alike. A closed standard
// output is nothing to mix with, unless the data file was given its
// descriptor.
int openwrite(const char* path, int other) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat mine {}, theirs {}, console {};
    bool same = ::fstat(fd, &mine) != 0 || ::fstat(other, &theirs) != 0 || samefile(mine, theirs) ||
                fd == STDOUT_FILENO ||
                (::fstat(STDOUT_FILENO, &console) == 0 && samefile(mine, console) && !keepsnothing(mine));
    // Devices and pipes have no length to cut, as with O_TRUNC. Nor has a
    // file just made: cutting one, even to the length it has, makes some
    // file systems (ext4) write out all the new data when it is closed.
    if (same || (S_ISREG(mine.st_mode) && mine.st_size != 0 && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long readfile(int fd, char* buf, std::size_t size) {
    ssize_t n;
    do
        n = ::read(fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

long writefile(int fd, const char* buf, std::size_t size) {
    ssize_t n;
    do
        n = ::write(fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

int cut(int fd, long long length) {
    return ::ftruncate(fd, static_cast<off_t>(length));
}

// Blocks found in one call for the whole piece instead of one at a time in
// the write: less work for the file system (ext4) per page written.
int allocate(int fd, long long offset, long long length) {
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
}

int closefile(int fd) {
    return ::close(fd);
}

bool isterminal(int fd) {
    return ::isatty(fd) == 1;
}

} // namespace

const sysio posixio = {openread, openwrite, readfile, writefile, cut, allocate, closefile, isterminal};

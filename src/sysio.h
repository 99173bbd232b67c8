// The few operating-system operations the run needs, gathered in one table
// so that tests can put failures (a full disk, a read error, a closed pipe)
// in place of the real calls. Every operation keeps the POSIX convention:
// a negative result means failure.
#pragma once

#include <cstddef>

struct sysio {
    // Opens a file for reading. Returns a descriptor, or -1 (also for a
    // directory, which cannot be read as a file).
    int (*openread)(const char* path);
    // Opens a file for writing, creating it when absent and emptying it when
    // present, but refuses (-1) when it is the same file as the open
    // descriptor `other` (emptying it would destroy the input) or as
    // standard output (the messages would be mixed into it).
    int (*openwrite)(const char* path, int other);
    // Reads up to `size` bytes; 0 means the end of the file.
    long (*read)(int fd, char* buf, std::size_t size);
    // Writes up to `size` bytes and returns how many were taken.
    long (*write)(int fd, const char* buf, std::size_t size);
    // Cuts a file to `length` bytes.
    int (*cut)(int fd, long long length);
    // Allocates the file's blocks for the `length` bytes from `offset` ahead
    // of writing them, leaving its length as it is. Only a hint: where it
    // fails (no room, a file system or a device without it) the write that
    // follows decides.
    int (*allocate)(int fd, long long offset, long long length);
    int (*close)(int fd);
    bool (*isterminal)(int fd);
};

// The real operating system.
extern const sysio posixio;

// The conversion run: vzdata.txt in the current directory becomes vzdata.dat.
#pragma once

#include "kernel.h"
#include "output.h"
#include "record.h"
#include "sysio.h"

inline constexpr int failstatus = 255;

// The data file is written in pieces that end at multiples of 1 MiB of the
// file: no page of it is written twice, and few calls write much.
inline constexpr std::size_t datapiece = std::size_t{1} << 20;

// The data file's writer, for a file just opened (and so empty).
output opendata(const sysio& io, int fd);

// Converts the whole text source and returns the exit status: 0, or 255
// after "error!" when a file cannot be opened, read or written, and 255 when
// standard output fails (the data file is still completed). Whole record
// groups go through the kernel, by default the fastest this processor
// runs; without one (null) every group goes line by line.
int run(const sysio& io, const kernel* k = kernels().front());

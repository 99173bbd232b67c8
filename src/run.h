// The conversion run: vzdata.txt in the current directory becomes vzdata.dat.
#pragma once

#include "kernel.h"
#include "record.h"
#include "sysio.h"

inline constexpr int failstatus = 255;

// The data file is written in chunks of this many bytes: 4096 records.
inline constexpr std::size_t databuffer = recordsize * 4096;

// Converts the whole text source and returns the exit status: 0, or 255
// after "error!" when a file cannot be opened, read or written, and 255 when
// standard output fails (the data file is still completed). Whole record
// groups go through the kernel, by default the fastest this processor
// runs; without one (null) every group goes line by line.
int run(const sysio& io, const kernel* k = kernels().front());

// The conversion run: vzdata.txt in the current directory becomes vzdata.dat.
#pragma once

#include "sysio.h"

inline constexpr int failstatus = 255;

// Converts the whole text source and returns the exit status: 0, or 255
// after "error!" when a file cannot be opened, read or written, and 255 when
// standard output fails (the data file is still completed).
int run(const sysio& io);

#include "kernel.h"

namespace {

struct kernellist {
    const kernel* all[3];
    std::size_t count;
};

// Each vector kernel only where the processor has every feature its code
// uses (these checks also ask whether the system saves the registers).
kernellist runnable() {
    kernellist list{};
#if VZCONV_AVX512
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("popcnt"))
        list.all[list.count++] = &avx512kernel;
#endif
#if VZCONV_AVX2
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
        __builtin_cpu_supports("popcnt"))
        list.all[list.count++] = &avx2kernel;
#endif
    list.all[list.count++] = &portablekernel;
    return list;
}

} // namespace

std::span<const kernel* const> kernels() {
    static const kernellist list = runnable();
    return {list.all, list.count};
}

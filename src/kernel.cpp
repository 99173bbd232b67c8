#include "kernel.h"

#if VZCONV_AVX2
extern const kernel avx2kernel;
#endif

std::span<const kernel* const> kernels() {
#if VZCONV_AVX2
    static const kernel* const withavx2[] = {&avx2kernel, &portablekernel};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"))
        return withavx2;
#endif
    static const kernel* const portable[] = {&portablekernel};
    return portable;
}

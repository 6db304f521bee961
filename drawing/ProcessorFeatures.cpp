#include "drawing/ProcessorFeatures.h"

bool ProcessorHasAvx2() {
#if defined(__i386__) || defined(__x86_64__)
    // Also checks that the operating system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

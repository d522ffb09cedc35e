#pragma once

// What the processor offers beyond the build's baseline (SSE2 on x86-64), for code that carries a
// wider form of a loop beside the baseline one. Each answer is asked of the processor once.
namespace Platform
{
#if defined(__x86_64__) && defined(__GNUC__)
// Whether the processor has 32-byte integer vectors (AVX2).
inline bool HasWideVectors()
{
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
}

// Whether the processor's string copy is its fast one (enhanced rep movsb).
inline bool HasFastStringCopy()
{
    static const bool fast = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        asm("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
        if (a < 7)
            return false;
        a = 7;
        c = 0;
        asm("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
        return (b & (1u << 9)) != 0;
    }();
    return fast;
}
#endif
} // namespace Platform

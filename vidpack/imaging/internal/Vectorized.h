// Marks a pixel loop to be compiled twice, for any x86-64 and for AVX2; the loader picks one. The
// loader does so before the sanitizers are ready, so their builds go without.
#pragma once

#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define VIDPACK_VECTORIZED [[gnu::target_clones("avx2", "default")]]
#else
#define VIDPACK_VECTORIZED
#endif

#pragma once

#include <cstring>

// The chorus line's two channels side by side in one vector: channel 0 in lane 0,
// channel 1 in lane 1, the other lanes zero. Each lane computes exactly what the
// channel's own scalar code computes.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RAVO_STEREO_LANES 1

namespace stereolanes
{
inline __m128 pair(float left, float right) noexcept
{
    return _mm_setr_ps(left, right, 0.0f, 0.0f);
}

// Two channels' floats stored next to each other.
inline __m128 load(const float* p) noexcept
{
    double both;
    std::memcpy(&both, p, sizeof(both));
    return _mm_castpd_ps(_mm_set_sd(both));
}

inline void store(float* p, __m128 v) noexcept
{
    const double both = _mm_cvtsd_f64(_mm_castps_pd(v));
    std::memcpy(p, &both, sizeof(both));
}

inline float left(__m128 v) noexcept
{
    return _mm_cvtss_f32(v);
}
inline float right(__m128 v) noexcept
{
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
}
} // namespace stereolanes
#else
#define RAVO_STEREO_LANES 0
#endif

// On a processor with AVX2 the hottest loops run a copy of themselves compiled for it,
// chosen once when the module loads: the same operations on the same numbers (no fused
// multiply-add, whose single rounding would change results), in three-operand form.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__AVX2__) &&                 \
    defined(__linux__) && !defined(RAVO_NO_WIDE_CLONES)
#define RAVO_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#define RAVO_WIDE_LANES 1
#else
#define RAVO_WIDE_CLONES
#define RAVO_WIDE_LANES 0
#endif

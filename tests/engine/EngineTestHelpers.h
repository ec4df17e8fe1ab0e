/*
 * Helpers shared by the engine tests. They build prepared engines, send three-byte MIDI messages,
 * render mono output into vectors, and measure peaks and finiteness. A scoped guard sets
 * flush-to-zero and denormals-are-zero on x86.
 */
#pragma once

#include "engine/ravo.h"

#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace ravo::test
{
// An engine whose voices start at the same phases every time, so that two engines
// built by one test render identically.
inline std::unique_ptr<SynthEngine> makeEngine(float hostRate = 44100.0f)
{
    // The seed is set before construction so each new engine's voices start from the same phases.
    SynthVoice::forTestsSeedWarmUp(0x1234u);
    auto engine = std::make_unique<SynthEngine>();
    engine->prepare(hostRate);
    return engine;
}

inline void send(SynthEngine& e, uint8_t status, int d1, int d2)
{
    // The data bytes are cast to uint8_t, so values above 255 wrap.
    const uint8_t msg[3] = {status, static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)};
    e.handleMidiMessage(msg, true);
}

inline void noteOn(SynthEngine& e, int key, int velocity = 100)
{
    send(e, 0x90, key, velocity);
}
inline void noteOff(SynthEngine& e, int key)
{
    send(e, 0x80, key, 0);
}
inline void controller(SynthEngine& e, int number, int value)
{
    send(e, 0xb0, number, value);
}

inline std::vector<float> render(SynthEngine& e, int n)
{
    std::vector<float> out(static_cast<size_t>(n));
    e.renderMono(out.data(), n);
    return out;
}

inline int samplesFor(const SynthEngine& e, double seconds)
{
    // internalRate / oversampling is the host rate, so 0.5 seconds at 44100 gives 22050 samples.
    return static_cast<int>(seconds * e.internalRate / e.oversampling);
}

inline float peak(const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    // Starts at from; a from at or past the end gives 0.
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

inline bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Flush-to-zero and denormals-are-zero for the scope, as the plug-in runs the engine.
class ScopedFlushToZero final
{
public:
    ScopedFlushToZero()
    {
#if defined(__SSE__) || defined(__x86_64__)
        // The whole MXCSR register is saved, so the destructor also restores every other bit.
        // Without SSE the guard does nothing.
        saved = _mm_getcsr();
        _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
    }
    ~ScopedFlushToZero()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved);
#endif
    }

private:
    unsigned int saved = 0;
};
} // namespace ravo::test

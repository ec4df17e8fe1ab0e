// Generates resources/Coilvane_stereo.wav, the spring reverb's impulse response:
// 2 channels, 48000 Hz, 24-bit PCM, 288000 frames, a plain 44-byte-header WAV.
//
// Model: each channel sums three springs. A spring is a feedback loop made of a delay
// (the travel time along the coil and back), a chain of stretched first-order all-pass
// filters (the dispersion that turns every pass of the wave into a falling chirp: low
// frequencies travel slowest), a low-pass at the coil's cut-off, and a loss gain set for
// the spring's decay time. Every round trip adds dispersion, so the echoes repeat every
// few tens of milliseconds and smear slowly into a dense tail. A faint hiss stands for the
// recording's noise floor. The channels differ in their springs' lengths, dispersion and
// decay, which decorrelates them. Fixed seed: the same file every time.
//
// Built as ravo-make-spring-ir; run from the repository root:
//   build/<dir>/tools/spring_ir/ravo-make-spring-ir resources/Coilvane_stereo.wav

#include "boundary/CheckedFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int frameCount = 288000;
constexpr int channelCount = 2;
constexpr double fullScale24 = 8388608.0; // 2^23
// Sum of squares of each channel as read back (full scale 1): sets the normalising gain.
constexpr double targetEnergy[channelCount] = {18.42, 15.80};
// The final sample of each channel stays above this, so that trailing-silence trimming
// keeps every frame.
constexpr double minimumLastSample = 4.0e-6;
constexpr std::uint64_t seed = 0x5eed5971a6c0ffeeULL;

// splitmix64: small, portable and fully specified, so the file is reproducible.
struct Random
{
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
};

// A(z^K) = (a + z^-K) / (1 + a·z^-K): flat magnitude, group delay highest at DC (a < 0),
// repeating every 1/K of the band; the loop's low-pass keeps the first band only.
struct StretchedAllPass
{
    double a = 0.0;
    int stretch = 1;
    std::vector<double> x, y;
    int pos = 0;

    void init(double coefficient, int k)
    {
        a = coefficient;
        stretch = k;
        x.assign(static_cast<size_t>(k), 0.0);
        y.assign(static_cast<size_t>(k), 0.0);
        pos = 0;
    }

    double process(double in)
    {
        const double xd = x[static_cast<size_t>(pos)];
        const double yd = y[static_cast<size_t>(pos)];
        const double out = a * in + xd - a * yd;
        x[static_cast<size_t>(pos)] = in;
        y[static_cast<size_t>(pos)] = out;
        pos = (pos + 1) % stretch;
        return out;
    }
};

// Two-pole Butterworth low-pass (bilinear).
struct LowPass
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    void init(double hz)
    {
        const double k = std::tan(M_PI * hz / sampleRate);
        const double q = 1.0 / std::sqrt(2.0);
        const double norm = 1.0 / (1.0 + k / q + k * k);
        b0 = k * k * norm;
        b1 = 2.0 * b0;
        b2 = b0;
        a1 = 2.0 * (k * k - 1.0) * norm;
        a2 = (1.0 - k / q + k * k) * norm;
    }

    double process(double in)
    {
        const double out = b0 * in + z1;
        z1 = b1 * in - a1 * out + z2;
        z2 = b2 * in - a2 * out;
        return out;
    }
};

// One-pole high-pass that keeps DC out of the loops and the output.
struct HighPass
{
    double r = 0.0, xPrev = 0.0, yPrev = 0.0;
    void init(double hz) { r = std::exp(-2.0 * M_PI * hz / sampleRate); }
    double process(double in)
    {
        const double out = in - xPrev + r * yPrev;
        xPrev = in;
        yPrev = out;
        return out;
    }
};

struct Spring
{
    std::vector<double> delayLine;
    int writePos = 0;
    std::vector<StretchedAllPass> chain;
    LowPass coilLowPass, coilLowPass2; // fourth order: the coil passes little above its cut-off
    HighPass dcBlock;
    double loopGain = 0.0;
    double outputGain = 1.0;
    double feedback = 0.0;

    void init(Random& random, double delaySeconds, double decaySeconds, double gain)
    {
        const int stretch = 6; // first band up to 4 kHz at 48 kHz
        const int stages = 64 + static_cast<int>(random.between(0.0, 16.0));
        const double coefficient = random.between(-0.58, -0.50);
        chain.resize(static_cast<size_t>(stages));
        for (auto& stage : chain)
            stage.init(coefficient, stretch);

        const auto delaySamples = static_cast<int>(delaySeconds * sampleRate);
        delayLine.assign(static_cast<size_t>(delaySamples), 0.0);
        writePos = 0;

        const double cutoffHz = random.between(3800.0, 4400.0);
        coilLowPass.init(cutoffHz);
        coilLowPass2.init(cutoffHz);
        dcBlock.init(35.0);

        // Mean travel time of one round trip: the delay plus the chain's mid-band delay.
        const double chainDelay = stages * stretch * 1.0;
        const double roundTrip = (delaySamples + chainDelay) / sampleRate;
        loopGain = std::pow(10.0, -3.0 * roundTrip / decaySeconds);
        outputGain = gain;
    }

    double process(double in)
    {
        double v = in + feedback;
        for (auto& stage : chain)
            v = stage.process(v);
        v = coilLowPass2.process(coilLowPass.process(v));
        v = dcBlock.process(v);

        const double delayed = delayLine[static_cast<size_t>(writePos)];
        delayLine[static_cast<size_t>(writePos)] = v;
        writePos = (writePos + 1) % static_cast<int>(delayLine.size());
        feedback = -loopGain * delayed; // reflection at the coil's end inverts the wave

        return outputGain * v;
    }
};

std::vector<double> renderChannel(Random& random, int channel)
{
    const double baseDelays[3] = {0.0372, 0.0441, 0.0506};
    const double baseDecays[3] = {3.6, 4.3, 3.9};
    const double gains[3] = {1.0, 0.8, 0.65};

    std::vector<Spring> springs(3);
    for (int s = 0; s < 3; ++s)
    {
        const double spread = channel == 0 ? 1.0 : 1.031;
        springs[static_cast<size_t>(s)].init(random, baseDelays[s] * spread * random.between(0.985, 1.015),
                                             baseDecays[s] * random.between(0.92, 1.08), gains[s]);
    }

    // The recording's noise floor: faint hiss, shaped a little towards the low end.
    LowPass hissShape;
    hissShape.init(6000.0);
    HighPass outputHighPass;
    outputHighPass.init(40.0);
    const double hissLevel = 1.0e-4;

    std::vector<double> out(frameCount, 0.0);
    for (int i = 0; i < frameCount; ++i)
    {
        const double input = i == 0 ? 1.0 : 0.0;
        double sum = 0.0;
        for (auto& spring : springs)
            sum += spring.process(input);

        const double hiss = hissLevel * hissShape.process(random.between(-1.0, 1.0));
        out[static_cast<size_t>(i)] = outputHighPass.process(sum) + hiss;
    }

    return out;
}

std::int32_t quantise(double x)
{
    const double scaled = std::round(x * fullScale24);
    return static_cast<std::int32_t>(std::clamp(scaled, -fullScale24, fullScale24 - 1.0));
}

double energyAsRead(const std::vector<double>& x, double gain)
{
    double sum = 0.0;
    for (const double v : x)
    {
        const double q = static_cast<double>(quantise(v * gain)) / fullScale24;
        sum += q * q;
    }
    return sum;
}

void put16(std::string& f, std::uint32_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    f.append(reinterpret_cast<const char*>(b), 2);
}

void put32(std::string& f, std::uint32_t v)
{
    put16(f, v & 0xffffu);
    put16(f, v >> 16);
}
} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "resources/Coilvane_stereo.wav";
    Random random{seed};

    std::vector<std::vector<double>> channels;
    for (int c = 0; c < channelCount; ++c)
        channels.push_back(renderChannel(random, c));

    std::vector<double> gains(channelCount, 1.0);
    for (int c = 0; c < channelCount; ++c)
    {
        auto& x = channels[static_cast<size_t>(c)];
        for (int pass = 0; pass < 6; ++pass)
            gains[static_cast<size_t>(c)] *=
                std::sqrt(targetEnergy[c] / energyAsRead(x, gains[static_cast<size_t>(c)]));

        for (auto& v : x)
            v *= gains[static_cast<size_t>(c)];

        auto& last = x.back();
        if (std::abs(last) < minimumLastSample)
            last = last < 0.0 ? -minimumLastSample : minimumLastSample;
    }

    // The whole file in memory first, then through the one checked writer: a file cut short
    // never takes the place of the committed response.
    std::string f;

    const std::uint32_t bytesPerFrame = channelCount * 3;
    const std::uint32_t dataBytes = frameCount * bytesPerFrame;
    f.append("RIFF");
    put32(f, 36 + dataBytes);
    f.append("WAVE");
    f.append("fmt ");
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, channelCount);
    put32(f, sampleRate);
    put32(f, sampleRate * bytesPerFrame);
    put16(f, static_cast<std::uint32_t>(bytesPerFrame));
    put16(f, 24);
    f.append("data");
    put32(f, dataBytes);

    double peak = 0.0;
    double energy[channelCount] = {0.0, 0.0};
    for (int i = 0; i < frameCount; ++i)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            const std::int32_t q = quantise(channels[static_cast<size_t>(c)][static_cast<size_t>(i)]);
            const double read = q / fullScale24;
            peak = std::max(peak, std::abs(read));
            energy[c] += read * read;
            const auto u = static_cast<std::uint32_t>(q);
            const unsigned char b[3] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                        static_cast<unsigned char>(u >> 16)};
            f.append(reinterpret_cast<const char*>(b), 3);
        }
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path));
    if (const auto written = vortel::CheckedFileWriter::write(file, f.data(), f.size()); written.failed())
    {
        std::fprintf(stderr, "ravo-make-spring-ir: %s\n", written.getErrorMessage().toRawUTF8());
        return 1;
    }
    std::printf("wrote %s: peak %.4f, energy left %.4f right %.4f, last %.3g / %.3g\n", path, peak, energy[0],
                energy[1], channels[0].back(), channels[1].back());
    return peak < 1.0 ? 0 : 2;
}

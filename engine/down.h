#pragma once

#include <array>
#include <cstddef>

namespace ravo
{
// Returns the engine's oversampled signal to the host rate: F * 16 internal samples in,
// 16 out, through a polyphase windowed-sinc low-pass (29 taps per phase at the output
// rate, cutoff 0.9 of the output Nyquist). Keeps its history between calls; the
// coefficient table is built once and shared by every instance.
class Downsampler final
{
public:
    static constexpr int chunkSize = 16; // output samples per process call
    static constexpr int maxFactor = 32;
    static constexpr int phases = 32;     // table phases (sub-positions of an input sample)
    static constexpr int taps = 29;       // taps per phase, at the output rate
    static constexpr int rowLength = 32;  // taps padded to 32 (29..31 are zero)
    static constexpr double cutoff = 0.9; // fraction of the output Nyquist frequency

    using Table = std::array<std::array<float, rowLength>, phases>;

    // h[p][k]: weight of an input sample p / 32 of an output sample into the output k later.
    // Built once (thread-safe) on first use; the constructor forces it.
    static const Table& table();

    // Factor 2, cleared history.
    Downsampler();

    // f limited to 32; 1 when f <= 1, else the smallest power of two >= f. Clears history.
    void setFactor(int f);
    // Clears the filter history.
    void reset() noexcept;
    // Reads factor * 16 samples and writes 16.
    void process(const float* in, float* out) noexcept;

    // process in steps, for a caller that makes the input slice by slice and filters it
    // as it goes: start, then addOutput(m, in + m * factor) for m = 0..15 in turn, each
    // once its factor inputs are final, then finish with the whole input. The results are
    // the same, bit for bit, as process.
    void start() noexcept;
    void addOutput(int m, const float* x) noexcept
    {
        // Output m's inputs, each adding its weighted row into the partial sums of this
        // output and the 28 after it: the same multiplications and additions, in the same
        // order, as process.
        float* __restrict sums = accumulator.data() + m;
        for (int r = 0; r < factor; ++r)
        {
            const float v = x[r];
            const float* __restrict row = (*rows)[std::size_t(r * stride)].data();
            for (int k = 0; k < rowLength; ++k)
                sums[k] += v * row[k];
        }
    }
    // addOutput for count outputs from m on, in turn; outputs whose inputs are all zeros
    // may be left for finish.
    void addOutputs(int m, int count, const float* in) noexcept;
    void finish(const float* in, float* out) noexcept;

    // Whether no output is under way: a silent input then gives silent outputs and leaves
    // the state as it is.
    bool isAtRest() const noexcept { return silentChunksInARow >= historySpan; }

    // The history kept between calls, to tell whether an input left it as it found it.
    struct State
    {
        std::array<float, chunkSize + rowLength> sums;
        int silentChunksInARow;
    };
    State getState() const noexcept { return {accumulator, silentChunksInARow}; }
    // Whether the history is s, bit for bit.
    bool hasState(const State& s) const noexcept;

    // Whether the rows are added on eight-lane vectors: on by default where the processor
    // has them. Both forms compute the same values, bit for bit.
    static bool wideRowsAvailable() noexcept;
    static bool usesWideRows() noexcept;
    // Tests only: switches the eight-lane rows off, or back on where the processor has them,
    // for every downsampler, to compare both forms.
    static void forTestsUseWideRows(bool use) noexcept;

    int getFactor() const noexcept { return factor; }
    int getStride() const noexcept { return stride; }
    float getGain() const noexcept { return gain; }

private:
    int factor = 2;
    int stride = 16;
    float gain = 0.5f;
    // Partial sums of this chunk's 16 outputs and of the 32 after them.
    alignas(16) std::array<float, chunkSize + rowLength> accumulator{};
    // A silent chunk moves the sums under way one chunk on: after this many in a row,
    // every partial sum is zero.
    static constexpr int historySpan = (rowLength + chunkSize - 1) / chunkSize;
    int silentChunksInARow = historySpan;
    const Table* rows = &table();
    // The partial sums as start found them: a silent input adds nothing in process.
    std::array<float, chunkSize + rowLength> accumulatorAtStart{};
    bool leftOut = false; // addOutputs left silent outputs out since start

    // process's additions for a whole input, output by output.
    void addAll(const float* in) noexcept;

    // Whether the factor * 16 inputs are all zeros (of either sign).
    bool isSilent(const float* in) const noexcept;
    // process's end: the outputs from the partial sums, then the sums moved one chunk on.
    void emitOutputs(float* out) noexcept;
};
} // namespace ravo

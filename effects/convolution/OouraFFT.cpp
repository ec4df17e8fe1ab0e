#include "effects/convolution/OouraFFT.h"

#include <cmath>
#include <map>
#include <mutex>

namespace vortel::details
{
namespace
{
int log2Of(int n) noexcept
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

} // namespace

std::shared_ptr<const OouraFFT::Tables> OouraFFT::tablesFor(std::size_t n)
{
    static std::mutex lock;
    static std::map<std::size_t, std::weak_ptr<const Tables>> made;

    const std::lock_guard<std::mutex> guard(lock);
    if (auto living = made[n].lock())
        return living;

    auto tables = std::make_shared<Tables>();
    const auto tableLength = static_cast<std::size_t>(std::floor(std::sqrt(static_cast<double>(n)))) + 2;
    tables->ip.assign(tableLength, 0);
    tables->w.assign(n / 2 > 0 ? n / 2 : 1, 0.0);
    const int nw = static_cast<int>(n >> 2);
    makeButterflyTable(nw, tables->ip.data(), tables->w.data());
    makeRealTable(nw, tables->ip.data(), tables->w.data() + nw);

    // Entries of lengths nobody holds any more are dropped as new ones are made, so the
    // map stays as small as the set of lengths in use.
    for (auto entry = made.begin(); entry != made.end();)
        entry = entry->second.expired() ? made.erase(entry) : std::next(entry);
    made[n] = tables;
    return tables;
}

void OouraFFT::init(std::size_t n)
{
    if (n == size)
        return;

    tables = tablesFor(n);
    buffer.assign(n, 0.0);
    size = n;
}

void OouraFFT::fft(const float* data, float* re, float* im)
{
    const auto n = static_cast<int>(size);
    const int half = n / 2;

    double* a = buffer.data();

    for (int i = 0; i < n; ++i)
        a[i] = static_cast<double>(data[i]);

    rdft(n, 1, a, tables->ip.data(), tables->w.data());

    for (int k = 0; k < half; ++k)
    {
        re[k] = static_cast<float>(a[2 * k]);
        im[k] = static_cast<float>(-a[2 * k + 1]);
    }

    re[half] = static_cast<float>(a[1]);
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void OouraFFT::ifft(float* data, const float* re, const float* im)
{
    const auto n = static_cast<int>(size);
    const int half = n / 2;

    double* a = buffer.data();

    for (int k = 0; k < half; ++k)
    {
        a[2 * k] = static_cast<double>(re[k]);
        a[2 * k + 1] = -static_cast<double>(im[k]);
    }

    a[1] = static_cast<double>(re[half]);

    rdft(n, -1, a, tables->ip.data(), tables->w.data());

    const double scale = 2.0 / static_cast<double>(n);
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<float>(a[i] * scale);
}

void OouraFFT::rdft(int n, int isgn, double* a, const int* ip, const double* w) noexcept
{
    const int nw = ip[0];
    const int nc = ip[1];
    const int complexCount = n >> 1;

    if (isgn >= 0)
    {
        if (n >= 4)
        {
            complexTransform(complexCount, 1, a, ip + 2, w);
            realForwardSplit(n, a, nc, w + nw);
        }

        const double xi = a[0] - a[1];
        a[0] += a[1];
        a[1] = xi;
    }
    else
    {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];

        if (n >= 4)
        {
            realBackwardMerge(n, a, nc, w + nw);
            complexTransform(complexCount, -1, a, ip + 2, w);
        }
    }
}

// The butterfly table: for the n/2-point complex transform (N = 2·nw), the N/4 twiddles
// e^(i·2πm/N), stored as cosine and sine pairs; then the bit-reversal table of the
// upper half of the index bits in ip[2...].
void OouraFFT::makeButterflyTable(int nw, int* ip, double* w) noexcept
{
    ip[0] = nw;
    const int complexCount = 2 * nw;

    if (nw > 0)
    {
        const int quarter = nw / 2;
        const double delta = 8.0 * std::atan(1.0) / static_cast<double>(complexCount);

        for (int m = 0; m < quarter; ++m)
        {
            w[2 * m] = std::cos(delta * m);
            w[2 * m + 1] = std::sin(delta * m);
        }
    }

    const int bits = log2Of(complexCount > 0 ? complexCount : 1);
    const int hi = bits - bits / 2;
    const int entries = 1 << hi;

    for (int t = 0; t < entries; ++t)
    {
        int reversed = 0;
        for (int b = 0; b < hi; ++b)
            if ((t >> b) & 1)
                reversed |= 1 << (hi - 1 - b);
        ip[2 + t] = reversed;
    }
}

// The real-transform table: c[k] = cos(2πk/n)/2 and c[nc − k] = sin(2πk/n)/2 for
// 0 < k < nc, with nc = n/4, and c[0] = cos(π/4).
void OouraFFT::makeRealTable(int nc, int* ip, double* c) noexcept
{
    ip[1] = nc;

    if (nc > 1)
    {
        const int nch = nc >> 1;
        const double delta = std::atan(1.0) / static_cast<double>(nch);
        c[0] = std::cos(delta * nch);
        c[nch] = 0.5 * c[0];

        for (int j = 1; j < nch; ++j)
        {
            c[j] = 0.5 * std::cos(delta * j);
            c[nc - j] = 0.5 * std::sin(delta * j);
        }
    }
}

// Puts the complex points into bit-reversed order. An index splits into its upper hi
// bits u and lower lo bits v (lo ≤ hi); its reverse is rev(v) above rev(u), both read
// from the one table of hi-bit reversals.
void OouraFFT::bitReverse(int complexCount, const int* reversal, double* a) noexcept
{
    const int bits = log2Of(complexCount);
    const int lo = bits / 2;
    const int hi = bits - lo;
    const int loMask = (1 << lo) - 1;

    for (int x = 0; x < complexCount; ++x)
    {
        const int y = ((reversal[x & loMask] >> (hi - lo)) << hi) | reversal[x >> lo];

        if (x < y)
        {
            const double re = a[2 * x], im = a[2 * x + 1];
            a[2 * x] = a[2 * y];
            a[2 * x + 1] = a[2 * y + 1];
            a[2 * y] = re;
            a[2 * y + 1] = im;
        }
    }
}

// In-place complex DFT of complexCount points, Σ z[j]·e^(sign·i·2πjk/N), by decimation in
// time: bit reversal, one radix-2 stage when log2(N) is odd, then radix-4 stages.
void OouraFFT::complexTransform(int complexCount, int sign, double* a, const int* reversal,
                                const double* w) noexcept
{
    const int N = complexCount;
    if (N < 2)
        return;

    bitReverse(N, reversal, a);

    int length = 1;

    if (log2Of(N) % 2 != 0)
    {
        for (int j = 0; j < 2 * N; j += 4)
        {
            const double xr = a[j + 2], xi = a[j + 3];
            a[j + 2] = a[j] - xr;
            a[j + 3] = a[j + 1] - xi;
            a[j] += xr;
            a[j + 1] += xi;
        }
        length = 2;
    }

    const double s = sign < 0 ? -1.0 : 1.0;

    while (length < N)
    {
        const int q = length; // length of the four transforms being combined
        length *= 4;
        const int stride = N / length;

        for (int base = 0; base < N; base += length)
        {
            for (int k = 0; k < q; ++k)
            {
                // w1 = e^(±i·2πk/L) straight from the quarter table (k·stride < N/4);
                // w2 and w3 as its square and cube.
                const double w1r = w[2 * k * stride], w1i = s * w[2 * k * stride + 1];
                const double w2r = w1r * w1r - w1i * w1i, w2i = 2.0 * w1r * w1i;
                const double w3r = w2r * w1r - w2i * w1i, w3i = w2r * w1i + w2i * w1r;

                // In bit-reversed order the four sub-transforms lie as x[4m], x[4m+2],
                // x[4m+1], x[4m+3].
                const int p0 = 2 * (base + k);
                const int p1 = p0 + 2 * q;
                const int p2 = p1 + 2 * q;
                const int p3 = p2 + 2 * q;

                const double a0r = a[p0], a0i = a[p0 + 1];
                const double a1r = w1r * a[p2] - w1i * a[p2 + 1];
                const double a1i = w1r * a[p2 + 1] + w1i * a[p2];
                const double a2r = w2r * a[p1] - w2i * a[p1 + 1];
                const double a2i = w2r * a[p1 + 1] + w2i * a[p1];
                const double a3r = w3r * a[p3] - w3i * a[p3 + 1];
                const double a3i = w3r * a[p3 + 1] + w3i * a[p3];

                const double b0r = a0r + a2r, b0i = a0i + a2i;
                const double b1r = a0r - a2r, b1i = a0i - a2i;
                const double c0r = a1r + a3r, c0i = a1i + a3i;
                // s·i·(a1 − a3)
                const double c1r = -s * (a1i - a3i), c1i = s * (a1r - a3r);

                a[p0] = b0r + c0r;
                a[p0 + 1] = b0i + c0i;
                a[p2] = b0r - c0r;
                a[p2 + 1] = b0i - c0i;
                a[p1] = b1r + c1r;
                a[p1 + 1] = b1i + c1i;
                a[p3] = b1r - c1r;
                a[p3 + 1] = b1i - c1i;
            }
        }
    }
}

// From the n/2-point transform Z of the packed samples to the real spectrum X:
// X[k] = E[k] + e^(i·2πk/n)·O[k], with E = (Z[k] + conj Z[N−k])/2 the even samples'
// transform and O = (Z[k] − conj Z[N−k])/2i the odd samples'. Bins k and N − k are
// computed together; bin N/2 stays as it is, bins 0 and N are finished by rdft.
void OouraFFT::realForwardSplit(int n, double* a, int nc, const double* c) noexcept
{
    const int N = n >> 1;

    for (int k = 1; k < nc; ++k)
    {
        const int j = N - k;
        const double zr = a[2 * k], zi = a[2 * k + 1];
        const double yr = a[2 * j], yi = a[2 * j + 1];

        const double er = 0.5 * (zr + yr), ei = 0.5 * (zi - yi);
        const double orr = zi + yi, oi = yr - zr;
        const double ch = c[k], sh = c[nc - k];
        const double wor = ch * orr - sh * oi;
        const double woi = ch * oi + sh * orr;

        a[2 * k] = er + wor;
        a[2 * k + 1] = ei + woi;
        a[2 * j] = er - wor;
        a[2 * j + 1] = woi - ei;
    }
}

// The inverse of realForwardSplit: rebuilds the transform of the packed output samples
// from the real spectrum, Z'[k] = S/2 + P and Z'[N−k] = conj(S/2 − P), where
// S = X[k] + conj X[N−k] and P = i·e^(−i·2πk/n)·(X[k] − conj X[N−k])/2.
void OouraFFT::realBackwardMerge(int n, double* a, int nc, const double* c) noexcept
{
    const int N = n >> 1;

    for (int k = 1; k < nc; ++k)
    {
        const int j = N - k;
        const double xr = a[2 * k], xi = a[2 * k + 1];
        const double yr = a[2 * j], yi = a[2 * j + 1];

        const double sr = 0.5 * (xr + yr), si = 0.5 * (xi - yi);
        const double dr = xr - yr, di = xi + yi;
        const double ch = c[k], sh = c[nc - k];
        const double pr = sh * dr - ch * di;
        const double pi = ch * dr + sh * di;

        a[2 * k] = sr + pr;
        a[2 * k + 1] = si + pi;
        a[2 * j] = sr - pr;
        a[2 * j + 1] = pi - si;
    }
}
} // namespace vortel::details

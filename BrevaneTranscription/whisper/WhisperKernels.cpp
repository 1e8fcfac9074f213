#include "WhisperKernels.h"

#include <cblas.h>
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace WhisperKernels {

namespace {

bool hasAvx2()
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
                                  && __builtin_cpu_supports("f16c");
    return supported;
}

__attribute__((target("avx2,fma,f16c"))) void widenAvx2(const uint16_t *source, float *target, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(target + i,
                         _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(source + i))));
    for (; i < count; ++i)
        target[i] = halfToFloat(source[i]);
}

void widenPortable(const uint16_t *source, float *target, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        target[i] = halfToFloat(source[i]);
}

void widen(const uint16_t *source, float *target, size_t count)
{
    if (hasAvx2())
        widenAvx2(source, target, count);
    else
        widenPortable(source, target, count);
}

__attribute__((target("avx2,fma,f16c"))) float dotAvx2(const float *a, const float *b, int count)
{
    __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        sum0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), sum0);
        sum1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), sum1);
    }
    for (; i + 8 <= count; i += 8)
        sum0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), sum0);
    const __m256 sum = _mm256_add_ps(sum0, sum1);
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    float total = _mm_cvtss_f32(half);
    for (; i < count; ++i)
        total += a[i] * b[i];
    return total;
}

__attribute__((target("avx2,fma,f16c"))) void addScaledAvx2(float *y, const float *x, float a, int count)
{
    const __m256 scale = _mm256_set1_ps(a);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(scale, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    for (; i < count; ++i)
        y[i] += a * x[i];
}

// e^x for eight lanes: 2^n · p(r) with x = n·ln 2 + r, |r| ≤ ln 2 / 2, and a degree-6 polynomial; within
// two units in the last place of std::exp over the range a softmax meets (x ≤ 0).
__attribute__((target("avx2,fma,f16c"))) __m256 expAvx2(__m256 x)
{
    x = _mm256_max_ps(x, _mm256_set1_ps(-87.3f));
    x = _mm256_min_ps(x, _mm256_set1_ps(88.3f));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    const __m256i exponent = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(exponent));
}

__attribute__((target("avx2,fma,f16c"))) void softmaxAvx2(float *x, int count)
{
    __m256 maximum = _mm256_set1_ps(-INFINITY);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        maximum = _mm256_max_ps(maximum, _mm256_loadu_ps(x + i));
    __m128 half = _mm_max_ps(_mm256_castps256_ps128(maximum), _mm256_extractf128_ps(maximum, 1));
    half = _mm_max_ps(half, _mm_movehl_ps(half, half));
    half = _mm_max_ss(half, _mm_movehdup_ps(half));
    float top = _mm_cvtss_f32(half);
    for (int j = i; j < count; ++j)
        top = std::max(top, x[j]);
    const __m256 shift = _mm256_set1_ps(top);
    __m256 sum = _mm256_setzero_ps();
    for (i = 0; i + 8 <= count; i += 8) {
        const __m256 e = expAvx2(_mm256_sub_ps(_mm256_loadu_ps(x + i), shift));
        _mm256_storeu_ps(x + i, e);
        sum = _mm256_add_ps(sum, e);
    }
    __m128 total4 = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    total4 = _mm_add_ps(total4, _mm_movehl_ps(total4, total4));
    total4 = _mm_add_ss(total4, _mm_movehdup_ps(total4));
    float total = _mm_cvtss_f32(total4);
    for (; i < count; ++i) {
        x[i] = std::exp(x[i] - top);
        total += x[i];
    }
    const __m256 inverse = _mm256_set1_ps(1.0f / total);
    for (i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), inverse));
    for (; i < count; ++i)
        x[i] *= 1.0f / total;
}

float dotPortable(const float *a, const float *b, int count)
{
    float total = 0;
    for (int i = 0; i < count; ++i)
        total += a[i] * b[i];
    return total;
}

// One float16 row dotted with one float32 row, widening on the fly: a decoding step reads each weight once,
// so the widening must not cost a second pass.
__attribute__((target("avx2,fma,f16c"))) float halfDotAvx2(const uint16_t *w, const float *x, int count)
{
    __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps(), sum2 = _mm256_setzero_ps(),
           sum3 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        sum0 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i))),
                               _mm256_loadu_ps(x + i), sum0);
        sum1 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i + 8))),
                               _mm256_loadu_ps(x + i + 8), sum1);
        sum2 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i + 16))),
                               _mm256_loadu_ps(x + i + 16), sum2);
        sum3 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i + 24))),
                               _mm256_loadu_ps(x + i + 24), sum3);
    }
    for (; i + 8 <= count; i += 8)
        sum0 = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w + i))),
                               _mm256_loadu_ps(x + i), sum0);
    const __m256 sum = _mm256_add_ps(_mm256_add_ps(sum0, sum1), _mm256_add_ps(sum2, sum3));
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    float total = _mm_cvtss_f32(half);
    for (; i < count; ++i)
        total += halfToFloat(w[i]) * x[i];
    return total;
}

// Below this many multiply-adds a parallel region costs more than it saves.
constexpr size_t kParallelWork = size_t(1) << 17;

// Rows of W are widened one at a time into a per-thread buffer that stays in the first-level cache, then
// dotted with every input row.
void halfMatrixTimesRows(const float *x, int rows, const uint16_t *weight, const float *bias, int outputs, int inputs,
                         float *y)
{
    const bool vector = hasAvx2();
    if (vector && rows == 1) {
#pragma omp parallel for schedule(static) if (size_t(outputs) * size_t(inputs) > kParallelWork)
        for (int n = 0; n < outputs; ++n)
            y[n] = halfDotAvx2(weight + size_t(n) * size_t(inputs), x, inputs) + (bias ? bias[n] : 0.0f);
        return;
    }
#pragma omp parallel if (size_t(outputs) * size_t(inputs) * size_t(rows) > kParallelWork)
    {
        std::vector<float> row(size_t(inputs) + 16);
#pragma omp for schedule(static)
        for (int n = 0; n < outputs; ++n) {
            const uint16_t *source = weight + size_t(n) * size_t(inputs);
            if (vector)
                widenAvx2(source, row.data(), size_t(inputs));
            else
                widenPortable(source, row.data(), size_t(inputs));
            const float b = bias ? bias[n] : 0.0f;
            for (int m = 0; m < rows; ++m) {
                const float *input = x + size_t(m) * size_t(inputs);
                y[size_t(m) * size_t(outputs) + size_t(n)]
                    = (vector ? dotAvx2(row.data(), input, inputs) : dotPortable(row.data(), input, inputs)) + b;
            }
        }
    }
}

constexpr int kBlasRowThreshold = 8;
constexpr size_t kKeptWidenedFloats = size_t(16) << 20;

} // namespace

float halfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            exponent = 113;
            while ((mantissa & 0x400u) == 0) {
                mantissa <<= 1;
                --exponent;
            }
            bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void halfToFloat(const uint16_t *source, float *target, size_t count)
{
    constexpr size_t block = size_t(1) << 16;
    if (count < 4 * block) {
        widen(source, target, count);
        return;
    }
    const long blocks = long((count + block - 1) / block);
#pragma omp parallel for schedule(static)
    for (long b = 0; b < blocks; ++b) {
        const size_t begin = size_t(b) * block;
        widen(source + begin, target + begin, std::min(block, count - begin));
    }
}

void linear(const float *x, int rows, const uint16_t *weight, const float *bias, int outputs, int inputs, float *y)
{
    // A matrix too large to widen as a block (the output projection over the vocabulary) is read in float16
    // row by row whatever the number of input rows.
    if (rows < kBlasRowThreshold || size_t(outputs) * size_t(inputs) > kKeptWidenedFloats) {
        halfMatrixTimesRows(x, rows, weight, bias, outputs, inputs, y);
        return;
    }
    // The widened block is kept per thread so that the encoder's layers reuse one buffer.
    thread_local std::vector<float> widened;
    widened.resize(size_t(outputs) * size_t(inputs));
    halfToFloat(weight, widened.data(), widened.size());
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, outputs, inputs, 1.0f, x, inputs, widened.data(),
                inputs, 0.0f, y, outputs);
    if (bias) {
#pragma omp parallel for schedule(static)
        for (int m = 0; m < rows; ++m) {
            float *out = y + size_t(m) * size_t(outputs);
            for (int n = 0; n < outputs; ++n)
                out[n] += bias[n];
        }
    }
}

void layerNorm(const float *x, float *y, int rows, int width, const float *gamma, const float *beta)
{
#pragma omp parallel for schedule(static) if (rows > 16)
    for (int m = 0; m < rows; ++m) {
        const float *in = x + size_t(m) * size_t(width);
        float *out = y + size_t(m) * size_t(width);
        double sum = 0;
        for (int i = 0; i < width; ++i)
            sum += in[i];
        const double mean = sum / width;
        double squares = 0;
        for (int i = 0; i < width; ++i)
            squares += (in[i] - mean) * (in[i] - mean);
        const float scale = float(1.0 / std::sqrt(squares / width + 1e-5));
        const float center = float(mean);
        for (int i = 0; i < width; ++i)
            out[i] = (in[i] - center) * scale * gamma[i] + beta[i];
    }
}

void layerNorm(float *x, int rows, int width, const float *gamma, const float *beta)
{
    layerNorm(x, x, rows, width, gamma, beta);
}

void gelu(float *x, size_t count)
{
#pragma omp parallel for schedule(static) if (count > 65536)
    for (size_t i = 0; i < count; ++i)
        x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * float(M_SQRT1_2)));
}

float dot(const float *a, const float *b, int count)
{
    return hasAvx2() ? dotAvx2(a, b, count) : dotPortable(a, b, count);
}

void addScaled(float *y, const float *x, float a, int count)
{
    if (hasAvx2()) {
        addScaledAvx2(y, x, a, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        y[i] += a * x[i];
}

void softmax(float *x, int count)
{
    if (hasAvx2()) {
        softmaxAvx2(x, count);
        return;
    }
    float maximum = -INFINITY;
    for (int i = 0; i < count; ++i)
        maximum = std::max(maximum, x[i]);
    float sum = 0;
    for (int i = 0; i < count; ++i) {
        x[i] = std::exp(x[i] - maximum);
        sum += x[i];
    }
    const float inverse = 1.0f / sum;
    for (int i = 0; i < count; ++i)
        x[i] *= inverse;
}

void useThreads(int count)
{
    count = std::max(1, count);
    omp_set_num_threads(count);
    openblas_set_num_threads(count);
}

int availableThreads()
{
    return omp_get_num_procs();
}

const char *halfKernelName()
{
    return hasAvx2() ? "AVX2+F16C" : "portable";
}

} // namespace WhisperKernels

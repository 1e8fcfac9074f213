#include "WhisperKernels.h"

#include "WhisperProfile.h"

#include "WhisperBlas.h"
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace WhisperKernels {

namespace {

bool hasAvx2()
{
    static const bool supported
        = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    return supported;
}

__attribute__((target("avx2,fma,f16c"))) void widenAvx2(const uint16_t *source, float *target, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(target + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(source + i))));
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
// Always inlined: it runs once per eight lanes of every softmax, where a call took a tenth of the time.
inline __attribute__((target("avx2,fma,f16c"), always_inline)) __m256 expAvx2(__m256 x)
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

__attribute__((target("avx2,fma,f16c"))) float sumOf(__m256 v)
{
    __m128 half = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    half = _mm_add_ps(half, _mm_movehl_ps(half, half));
    half = _mm_add_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

__attribute__((target("avx2,fma,f16c"))) float maxOf(__m256 v)
{
    __m128 half = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    half = _mm_max_ps(half, _mm_movehl_ps(half, half));
    half = _mm_max_ss(half, _mm_movehdup_ps(half));
    return _mm_cvtss_f32(half);
}

// erf for eight lanes with the classic rational approximation in t = 1 / (1 + p|z|) times e^(−z²): absolute
// error below 2e-7, far inside what the network's float16 weights carry.
__attribute__((target("avx2,fma,f16c"))) __m256 erfAvx2(__m256 z)
{
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 sign = _mm256_and_ps(z, signBit);
    const __m256 a = _mm256_andnot_ps(signBit, z);
    const __m256 t
        = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_fmadd_ps(_mm256_set1_ps(0.3275911f), a, _mm256_set1_ps(1.0f)));
    __m256 p = _mm256_set1_ps(1.061405429f);
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
    p = _mm256_mul_ps(p, t);
    const __m256 e = expAvx2(_mm256_sub_ps(_mm256_setzero_ps(), _mm256_mul_ps(a, a)));
    const __m256 y = _mm256_fnmadd_ps(p, e, _mm256_set1_ps(1.0f));
    return _mm256_or_ps(y, sign);
}

__attribute__((target("avx2,fma,f16c"))) inline void biasGeluEight(float *values, const float *biases)
{
    const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f), root = _mm256_set1_ps(float(M_SQRT1_2));
    __m256 x = _mm256_loadu_ps(values);
    if (biases)
        x = _mm256_add_ps(x, _mm256_loadu_ps(biases));
    _mm256_storeu_ps(values,
                     _mm256_mul_ps(_mm256_mul_ps(half, x), _mm256_add_ps(one, erfAvx2(_mm256_mul_ps(x, root)))));
}

// The last few values go through the same vector code as the rest, in a buffer of eight: a decoding step
// applies this to each thread's share of a product, and a value must not change with where a share ends.
__attribute__((target("avx2,fma,f16c"))) void biasGeluAvx2(float *y, const float *bias, int width)
{
    int i = 0;
    for (; i + 8 <= width; i += 8)
        biasGeluEight(y + i, bias ? bias + i : nullptr);
    if (i < width) {
        float values[8] = {}, biases[8] = {};
        std::copy(y + i, y + width, values);
        if (bias)
            std::copy(bias + i, bias + width, biases);
        biasGeluEight(values, bias ? biases : nullptr);
        std::copy_n(values, width - i, y + i);
    }
}

__attribute__((target("avx2,fma,f16c"))) void layerNormRowAvx2(const float *in, float *out, int width,
                                                               const float *gamma, const float *beta)
{
    __m256 sum0 = _mm256_setzero_ps(), sum1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= width; i += 16) {
        sum0 = _mm256_add_ps(sum0, _mm256_loadu_ps(in + i));
        sum1 = _mm256_add_ps(sum1, _mm256_loadu_ps(in + i + 8));
    }
    for (; i + 8 <= width; i += 8)
        sum0 = _mm256_add_ps(sum0, _mm256_loadu_ps(in + i));
    float sum = sumOf(_mm256_add_ps(sum0, sum1));
    for (; i < width; ++i)
        sum += in[i];
    const float mean = sum / float(width);
    const __m256 center = _mm256_set1_ps(mean);
    sum0 = _mm256_setzero_ps();
    sum1 = _mm256_setzero_ps();
    for (i = 0; i + 16 <= width; i += 16) {
        const __m256 d0 = _mm256_sub_ps(_mm256_loadu_ps(in + i), center);
        const __m256 d1 = _mm256_sub_ps(_mm256_loadu_ps(in + i + 8), center);
        sum0 = _mm256_fmadd_ps(d0, d0, sum0);
        sum1 = _mm256_fmadd_ps(d1, d1, sum1);
    }
    for (; i + 8 <= width; i += 8) {
        const __m256 d0 = _mm256_sub_ps(_mm256_loadu_ps(in + i), center);
        sum0 = _mm256_fmadd_ps(d0, d0, sum0);
    }
    float squares = sumOf(_mm256_add_ps(sum0, sum1));
    for (; i < width; ++i)
        squares += (in[i] - mean) * (in[i] - mean);
    const float scale = 1.0f / std::sqrt(squares / float(width) + 1e-5f);
    const __m256 scales = _mm256_set1_ps(scale);
    for (i = 0; i + 8 <= width; i += 8) {
        const __m256 normed = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(in + i), center), scales);
        _mm256_storeu_ps(out + i, _mm256_fmadd_ps(normed, _mm256_loadu_ps(gamma + i), _mm256_loadu_ps(beta + i)));
    }
    for (; i < width; ++i)
        out[i] = (in[i] - mean) * scale * gamma[i] + beta[i];
}

__attribute__((target("avx2,fma,f16c"))) float maximumAvx2(const float *x, int count)
{
    __m256 top = _mm256_set1_ps(-INFINITY);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        top = _mm256_max_ps(top, _mm256_loadu_ps(x + i));
    float result = maxOf(top);
    for (; i < count; ++i)
        result = std::max(result, x[i]);
    return result;
}

// The first i with x[i] == value, or count.
__attribute__((target("avx2,fma,f16c"))) int findAvx2(const float *x, int count, float value)
{
    const __m256 wanted = _mm256_set1_ps(value);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        if (const int mask = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(x + i), wanted, _CMP_EQ_OQ)))
            return i + __builtin_ctz(unsigned(mask));
    for (; i < count; ++i)
        if (x[i] == value)
            return i;
    return count;
}

// log Σ e^x[i]: the exponentials in float lanes, their sum in double.
__attribute__((target("avx2,fma,f16c"))) double logSumExpAvx2(const float *x, int count)
{
    const float top = maximumAvx2(x, count);
    if (top == -INFINITY)
        return -INFINITY;
    const __m256 shift = _mm256_set1_ps(top);
    __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 e = expAvx2(_mm256_sub_ps(_mm256_loadu_ps(x + i), shift));
        low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(e)));
        high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(e, 1)));
    }
    double lanes[4];
    _mm256_storeu_pd(lanes, _mm256_add_pd(low, high));
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i)
        sum += std::exp(double(x[i]) - double(top));
    return double(top) + std::log(sum);
}

// x ← e^(x − shift); returns the sum of the new values.
__attribute__((target("avx2,fma,f16c"))) float expShiftedAvx2(float *x, int count, float shift)
{
    const __m256 shifts = _mm256_set1_ps(shift);
    __m256 sum = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 e = expAvx2(_mm256_sub_ps(_mm256_loadu_ps(x + i), shifts));
        _mm256_storeu_ps(x + i, e);
        sum = _mm256_add_ps(sum, e);
    }
    float total = sumOf(sum);
    for (; i < count; ++i) {
        x[i] = std::exp(x[i] - shift);
        total += x[i];
    }
    return total;
}

__attribute__((target("avx2,fma,f16c"))) void scaleAvx2(float *x, int count, float factor)
{
    const __m256 factors = _mm256_set1_ps(factor);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), factors));
    for (; i < count; ++i)
        x[i] *= factor;
}

__attribute__((target("avx2,fma,f16c"))) void addRowAvx2(float *x, const float *y, const float *bias, int width)
{
    int i = 0;
    if (bias && y) {
        for (; i + 8 <= width; i += 8)
            _mm256_storeu_ps(x + i,
                             _mm256_add_ps(_mm256_loadu_ps(x + i),
                                           _mm256_add_ps(_mm256_loadu_ps(y + i), _mm256_loadu_ps(bias + i))));
    } else {
        const float *source = y ? y : bias;
        for (; i + 8 <= width; i += 8)
            _mm256_storeu_ps(x + i, _mm256_add_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(source + i)));
    }
    for (; i < width; ++i)
        x[i] += (y ? y[i] : 0.0f) + (bias ? bias[i] : 0.0f);
}

void layerNormRowPortable(const float *in, float *out, int width, const float *gamma, const float *beta)
{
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

void scale(float *x, int count, float factor)
{
    if (hasAvx2()) {
        scaleAvx2(x, count, factor);
        return;
    }
    for (int i = 0; i < count; ++i)
        x[i] *= factor;
}

void addRow(float *x, const float *y, const float *bias, int width)
{
    if (hasAvx2()) {
        addRowAvx2(x, y, bias, width);
        return;
    }
    for (int i = 0; i < width; ++i)
        x[i] += (y ? y[i] : 0.0f) + (bias ? bias[i] : 0.0f);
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

// Eight sums of eight lanes each, as one vector: lane i holds the sum of v[i].
__attribute__((target("avx2,fma,f16c"))) __m256 sumsOf(const __m256 (&v)[8])
{
    const __m256 a = _mm256_hadd_ps(_mm256_hadd_ps(v[0], v[1]), _mm256_hadd_ps(v[2], v[3]));
    const __m256 b = _mm256_hadd_ps(_mm256_hadd_ps(v[4], v[5]), _mm256_hadd_ps(v[6], v[7]));
    return _mm256_add_ps(_mm256_permute2f128_ps(a, b, 0x20), _mm256_permute2f128_ps(a, b, 0x31));
}

// A head of 64: the query stays in eight registers and eight keys are dotted with it at once, so a key
// costs eight multiply-adds and an eighth of one reduction.
__attribute__((target("avx2,fma,f16c"))) void scaledDots64Avx2(const float *q, const float *keys, size_t stride,
                                                               int count, float scale, float *scores)
{
    __m256 query[8];
    for (int i = 0; i < 8; ++i)
        query[i] = _mm256_loadu_ps(q + 8 * i);
    const __m256 factor = _mm256_set1_ps(scale);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        __m256 sums[8];
        for (int k = 0; k < 8; ++k) {
            const float *key = keys + size_t(j + k) * stride;
            __m256 even = _mm256_mul_ps(query[0], _mm256_loadu_ps(key));
            __m256 odd = _mm256_mul_ps(query[1], _mm256_loadu_ps(key + 8));
            for (int i = 2; i < 8; i += 2) {
                even = _mm256_fmadd_ps(query[i], _mm256_loadu_ps(key + 8 * i), even);
                odd = _mm256_fmadd_ps(query[i + 1], _mm256_loadu_ps(key + 8 * i + 8), odd);
            }
            sums[k] = _mm256_add_ps(even, odd);
        }
        _mm256_storeu_ps(scores + j, _mm256_mul_ps(factor, sumsOf(sums)));
    }
    for (; j < count; ++j)
        scores[j] = scale * dotAvx2(q, keys + size_t(j) * stride, 64);
}

// out = Σ weights[j] · values[j] for a head of 64, the sum held in eight registers throughout.
__attribute__((target("avx2,fma,f16c"))) void weightedSum64Avx2(const float *weights, const float *values,
                                                                size_t stride, int count, float *out)
{
    __m256 sum[8];
    for (int i = 0; i < 8; ++i)
        sum[i] = _mm256_setzero_ps();
    for (int j = 0; j < count; ++j) {
        const __m256 weight = _mm256_broadcast_ss(weights + j);
        const float *value = values + size_t(j) * stride;
        for (int i = 0; i < 8; ++i)
            sum[i] = _mm256_fmadd_ps(weight, _mm256_loadu_ps(value + 8 * i), sum[i]);
    }
    for (int i = 0; i < 8; ++i)
        _mm256_storeu_ps(out + 8 * i, sum[i]);
}

// Attention with heads of 64, in registers rather than through small BLAS calls (whose packing and edge
// handling cost a third of the time at these shapes). Each head's keys are first transposed into blocks of
// 64 keys × 64 dimensions, so that one vector holds eight or sixteen keys' scores; then a task takes a head
// and a tile of queries, and for a few queries at a time computes every score (rows of at most 1,536 floats
// stay in the first-level cache), the exact softmax, and the weighted values. The head's transposed keys and
// its values (768 KB at 1,500 positions) stay in the core's second-level cache across the task's queries; on
// a core whose cache is smaller the keys are taken in passes that fit (keysPerPass).
constexpr int kAttentionHead = 64, kKeyBlock = 64;

// With eight lanes, a block's 64 keys (or a value's 64 dimensions) are taken a quarter at a time: 16 floats,
// one cache line, two registers per row. Up to six rows of sums then fit in the sixteen registers beside the
// operands, and each line of keys or values brought from the second-level cache serves six queries rather
// than one or two: with fewer rows the kernel waits on that cache instead of on its multiply-adds.
// scores[r][j] = q[r] · key j over one block of 64 keys; q rows 64 floats apart, `transposed` 64 × 64.
template<int R>
__attribute__((target("avx2,fma,f16c"))) void scoreBlockAvx2(const float *q, const float *transposed, float *scores,
                                                             size_t scoreStride)
{
    for (int quarter = 0; quarter < 4; ++quarter) {
        __m256 sum[R][2];
#pragma GCC unroll 6
        for (int r = 0; r < R; ++r)
            sum[r][0] = sum[r][1] = _mm256_setzero_ps();
        for (int k = 0; k < kAttentionHead; ++k) {
            const float *row = transposed + size_t(k) * kKeyBlock + size_t(16 * quarter);
            const __m256 keys0 = _mm256_loadu_ps(row), keys1 = _mm256_loadu_ps(row + 8);
#pragma GCC unroll 6
            for (int r = 0; r < R; ++r) {
                const __m256 query = _mm256_broadcast_ss(q + size_t(r) * kAttentionHead + size_t(k));
                sum[r][0] = _mm256_fmadd_ps(query, keys0, sum[r][0]);
                sum[r][1] = _mm256_fmadd_ps(query, keys1, sum[r][1]);
            }
        }
#pragma GCC unroll 6
        for (int r = 0; r < R; ++r) {
            float *target = scores + size_t(r) * scoreStride + size_t(16 * quarter);
            _mm256_storeu_ps(target, sum[r][0]);
            _mm256_storeu_ps(target + 8, sum[r][1]);
        }
    }
}

// out[r] = Σ weights[r][j] · values[j] over `count` value rows; values and out in rows of 64.
template<int R>
__attribute__((target("avx2,fma,f16c"))) void valueRowsAvx2(const float *weights, size_t weightStride,
                                                            const float *values, int count, float *out)
{
    for (int quarter = 0; quarter < 4; ++quarter) {
        __m256 sum[R][2];
#pragma GCC unroll 6
        for (int r = 0; r < R; ++r)
            sum[r][0] = sum[r][1] = _mm256_setzero_ps();
        for (int j = 0; j < count; ++j) {
            const float *row = values + size_t(j) * kAttentionHead + size_t(16 * quarter);
            const __m256 value0 = _mm256_loadu_ps(row), value1 = _mm256_loadu_ps(row + 8);
#pragma GCC unroll 6
            for (int r = 0; r < R; ++r) {
                const __m256 weight = _mm256_broadcast_ss(weights + size_t(r) * weightStride + size_t(j));
                sum[r][0] = _mm256_fmadd_ps(weight, value0, sum[r][0]);
                sum[r][1] = _mm256_fmadd_ps(weight, value1, sum[r][1]);
            }
        }
#pragma GCC unroll 6
        for (int r = 0; r < R; ++r) {
            float *target = out + size_t(r) * kAttentionHead + size_t(16 * quarter);
            _mm256_storeu_ps(target, sum[r][0]);
            _mm256_storeu_ps(target + 8, sum[r][1]);
        }
    }
}

// x ← e^(x − max x) over `count` floats; returns the sum of the new values, and max x in `maximum`.
__attribute__((target("avx2,fma,f16c"))) float softmaxNumeratorsAvx2(float *x, int count, float &maximum)
{
    maximum = maximumAvx2(x, count);
    return expShiftedAvx2(x, count, maximum);
}

bool hasAvx512()
{
    static const bool supported = hasAvx2() && __builtin_cpu_supports("avx512f");
    return supported;
}

// Sixteen weights widened per instruction: a decoding step's products keep up with memory on fewer cores.
// (GCC 12's AVX-512 headers warn about their own placeholder operands.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx2,fma,f16c"))) float halfDotAvx512(const uint16_t *w, const float *x, int count)
{
    __m512 sum0 = _mm512_setzero_ps(), sum1 = _mm512_setzero_ps();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        sum0 = _mm512_fmadd_ps(_mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(w + i))),
                               _mm512_loadu_ps(x + i), sum0);
        sum1 = _mm512_fmadd_ps(_mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(w + i + 16))),
                               _mm512_loadu_ps(x + i + 16), sum1);
    }
    float total = _mm512_reduce_add_ps(_mm512_add_ps(sum0, sum1));
    for (; i < count; ++i)
        total += halfToFloat(w[i]) * x[i];
    return total;
}

// e^x for sixteen lanes, the polynomial of expAvx2.
__attribute__((target("avx512f,avx2,fma,f16c"))) __m512 expAvx512(__m512 x)
{
    x = _mm512_max_ps(x, _mm512_set1_ps(-87.3f));
    x = _mm512_min_ps(x, _mm512_set1_ps(88.3f));
    const __m512 n = _mm512_roundscale_ps(_mm512_mul_ps(x, _mm512_set1_ps(1.44269504088896341f)),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps(n, _mm512_set1_ps(0.693359375f), x);
    r = _mm512_fnmadd_ps(n, _mm512_set1_ps(-2.12194440e-4f), r);
    __m512 p = _mm512_set1_ps(1.9875691500e-4f);
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.3981999507e-3f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(8.3334519073e-3f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(4.1665795894e-2f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(1.6666665459e-1f));
    p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(5.0000001201e-1f));
    p = _mm512_fmadd_ps(p, _mm512_mul_ps(r, r), _mm512_add_ps(r, _mm512_set1_ps(1.0f)));
    const __m512i exponent = _mm512_slli_epi32(_mm512_add_epi32(_mm512_cvtps_epi32(n), _mm512_set1_epi32(127)), 23);
    return _mm512_mul_ps(p, _mm512_castsi512_ps(exponent));
}

// scores[r][j] = q[r] · key j over one block of 64 keys; q rows 64 floats apart, `transposed` 64 × 64.
template<int R>
__attribute__((target("avx512f,avx2,fma,f16c"))) void scoreBlockAvx512(const float *q, const float *transposed,
                                                                       float *scores, size_t scoreStride)
{
    __m512 sum[R][4];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            sum[r][v] = _mm512_setzero_ps();
    for (int k = 0; k < kAttentionHead; ++k) {
        const float *row = transposed + size_t(k) * kKeyBlock;
        const __m512 keys[4]
            = { _mm512_loadu_ps(row), _mm512_loadu_ps(row + 16), _mm512_loadu_ps(row + 32), _mm512_loadu_ps(row + 48) };
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r) {
            const __m512 query = _mm512_set1_ps(q[size_t(r) * kAttentionHead + size_t(k)]);
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v)
                sum[r][v] = _mm512_fmadd_ps(query, keys[v], sum[r][v]);
        }
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            _mm512_storeu_ps(scores + size_t(r) * scoreStride + size_t(16 * v), sum[r][v]);
}

// out[r] = Σ weights[r][j] · values[j] over `count` value rows; values and out in rows of 64.
template<int R>
__attribute__((target("avx512f,avx2,fma,f16c"))) void valueRowsAvx512(const float *weights, size_t weightStride,
                                                                      const float *values, int count, float *out)
{
    __m512 sum[R][4];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            sum[r][v] = _mm512_setzero_ps();
    for (int j = 0; j < count; ++j) {
        const float *row = values + size_t(j) * kAttentionHead;
        const __m512 value[4]
            = { _mm512_loadu_ps(row), _mm512_loadu_ps(row + 16), _mm512_loadu_ps(row + 32), _mm512_loadu_ps(row + 48) };
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r) {
            const __m512 weight = _mm512_set1_ps(weights[size_t(r) * weightStride + size_t(j)]);
#pragma GCC unroll 4
            for (int v = 0; v < 4; ++v)
                sum[r][v] = _mm512_fmadd_ps(weight, value[v], sum[r][v]);
        }
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            _mm512_storeu_ps(out + size_t(r) * kAttentionHead + size_t(16 * v), sum[r][v]);
}

// x ← e^(x − max x) over `count` floats; returns the sum of the new values, and max x in `maximum`.
__attribute__((target("avx512f,avx2,fma,f16c"))) float softmaxNumeratorsAvx512(float *x, int count, float &maximum)
{
    __m512 top = _mm512_set1_ps(-INFINITY);
    int i = 0;
    for (; i + 16 <= count; i += 16)
        top = _mm512_max_ps(top, _mm512_loadu_ps(x + i));
    const __mmask16 tail = __mmask16((1u << (count - i)) - 1u);
    top = _mm512_max_ps(top, _mm512_mask_loadu_ps(_mm512_set1_ps(-INFINITY), tail, x + i));
    maximum = _mm512_reduce_max_ps(top);
    const __m512 shift = _mm512_set1_ps(maximum);
    __m512 sum = _mm512_setzero_ps();
    for (i = 0; i + 16 <= count; i += 16) {
        const __m512 e = expAvx512(_mm512_sub_ps(_mm512_loadu_ps(x + i), shift));
        _mm512_storeu_ps(x + i, e);
        sum = _mm512_add_ps(sum, e);
    }
    const __m512 e = expAvx512(_mm512_sub_ps(_mm512_maskz_loadu_ps(tail, x + i), shift));
    _mm512_mask_storeu_ps(x + i, tail, e);
    sum = _mm512_mask_add_ps(sum, tail, sum, e);
    return _mm512_reduce_add_ps(sum);
}

#pragma GCC diagnostic pop

// The kernels of one instruction set: how many query rows they take at once, the scores of R rows against
// a block of keys, a row's softmax numerators, and R rows' weighted values.
struct Avx512Kernels
{
    static constexpr int kRows = 4;
    template<int R> static void scoreBlock(const float *q, const float *transposed, float *scores, size_t stride)
    {
        scoreBlockAvx512<R>(q, transposed, scores, stride);
    }
    static float softmaxNumerators(float *x, int count, float &maximum)
    {
        return softmaxNumeratorsAvx512(x, count, maximum);
    }
    template<int R>
    static void valueRows(const float *weights, size_t weightStride, const float *values, int count, float *out)
    {
        valueRowsAvx512<R>(weights, weightStride, values, count, out);
    }
};

struct Avx2Kernels
{
    static constexpr int kRows = 6;
    template<int R> static void scoreBlock(const float *q, const float *transposed, float *scores, size_t stride)
    {
        scoreBlockAvx2<R>(q, transposed, scores, stride);
    }
    static float softmaxNumerators(float *x, int count, float &maximum)
    {
        return softmaxNumeratorsAvx2(x, count, maximum);
    }
    template<int R>
    static void valueRows(const float *weights, size_t weightStride, const float *values, int count, float *out)
    {
        valueRowsAvx2<R>(weights, weightStride, values, count, out);
    }
};

// R query rows (64 floats apart) against `count` keys: each row's weighted values, not yet divided by the sum
// of the weights, into `out` (rows of 64); its largest score and that sum into `maxima` and `sums`.
template<class Kernels, int R>
void attendRows(const float *q, const float *transposed, const float *values, int count, float *scores, float *out,
                float *maxima, float *sums)
{
    const int blocks = (count + kKeyBlock - 1) / kKeyBlock;
    const size_t scoreStride = size_t(blocks) * kKeyBlock;
    for (int b = 0; b < blocks; ++b)
        Kernels::template scoreBlock<R>(q, transposed + size_t(b) * kKeyBlock * kAttentionHead,
                                        scores + size_t(b) * kKeyBlock, scoreStride);
    for (int r = 0; r < R; ++r)
        sums[r] = Kernels::softmaxNumerators(scores + size_t(r) * scoreStride, count, maxima[r]);
    Kernels::template valueRows<R>(scores, scoreStride, values, count, out);
}

// attendRows for `rows` (1 … Kernels::kRows) query rows.
template<class Kernels, int R = Kernels::kRows>
void attendUpTo(int rows, const float *q, const float *transposed, const float *values, int count, float *scores,
                float *out, float *maxima, float *sums)
{
    if constexpr (R > 1) {
        if (rows < R) {
            attendUpTo<Kernels, R - 1>(rows, q, transposed, values, count, scores, out, maxima, sums);
            return;
        }
    }
    attendRows<Kernels, R>(q, transposed, values, count, scores, out, maxima, sums);
}

// Keys per pass over a head: as many as keep the pass's transposed keys and values within three quarters of
// the core's second-level cache, in whole blocks. A head of 1,500 positions takes one pass where that cache
// holds a megabyte or more; with half a megabyte its rows would otherwise come from the shared cache again
// for every few queries, and the pass is cut in two, the pieces merged as a running softmax.
int keysPerPass()
{
    static const int keys = [] {
        long cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
        if (cache <= 0)
            cache = 512 * 1024;
        const long perKey = 2L * kAttentionHead * long(sizeof(float));
        return int(std::max(1L, cache * 3 / 4 / perKey / kKeyBlock) * kKeyBlock);
    }();
    return keys;
}

template<class Kernels>
void tiledAttention64(const float *queries, const float *keys, const float *values, int stride, int count, int heads,
                      float *output, int outputStride)
{
    constexpr int kQueryTile = 64, kRows = Kernels::kRows;
    const int blocks = (count + kKeyBlock - 1) / kKeyBlock;
    const size_t headBlock = size_t(blocks) * kKeyBlock * kAttentionHead;
    // Both copies keep a head's rows within a few hundred kilobytes: read in place, a head's 1,500 rows lie
    // 15 KB apart, each on its own page, and the page lookups alone cost more than the arithmetic.
    thread_local std::vector<float> transposed, packed;
    transposed.resize(size_t(heads) * headBlock);
    packed.resize(size_t(heads) * size_t(count) * kAttentionHead);
    const float scoreScale = 1.0f / std::sqrt(float(kAttentionHead));
    const int queryTiles = (count + kQueryTile - 1) / kQueryTile;
    const int tasks = heads * queryTiles;
    float *target = transposed.data(), *headValues = packed.data();
    WhisperProfile::regionOpened();
#pragma omp parallel
    {
#pragma omp for schedule(dynamic, 4)
        for (int task = 0; task < heads * blocks; ++task) {
            const int head = task / blocks, block = task % blocks;
            float *into = target + size_t(head) * headBlock + size_t(block) * kKeyBlock * kAttentionHead;
            const int first = block * kKeyBlock, last = std::min(count, first + kKeyBlock);
            // Keys past the last one score 0; their scores are never used.
            for (int k = 0; last - first < kKeyBlock && k < kAttentionHead; ++k)
                std::fill(into + size_t(k) * kKeyBlock + size_t(last - first), into + size_t(k + 1) * kKeyBlock, 0.0f);
            for (int j = first; j < last; ++j) {
                const float *key = keys + size_t(j) * size_t(stride) + size_t(head) * kAttentionHead;
                for (int k = 0; k < kAttentionHead; ++k)
                    into[size_t(k) * kKeyBlock + size_t(j - first)] = key[k];
                std::copy_n(values + size_t(j) * size_t(stride) + size_t(head) * kAttentionHead, kAttentionHead,
                            headValues + (size_t(head) * size_t(count) + size_t(j)) * kAttentionHead);
            }
        }
        const int passKeys = std::min(count, keysPerPass());
        const int passes = (count + passKeys - 1) / passKeys, passBlocks = (passKeys + kKeyBlock - 1) / kKeyBlock;
        std::vector<float> scores(size_t(kRows) * size_t(passBlocks) * kKeyBlock),
            scaled(size_t(kQueryTile) * kAttentionHead);
        // Each query's weighted values so far, their largest score and sum of weights, and what the current
        // pass adds.
        std::vector<float> accumulated(size_t(kQueryTile) * kAttentionHead), passed(accumulated.size()),
            maxima(kQueryTile), sums(kQueryTile), passMaxima(kQueryTile), passSums(kQueryTile);
#pragma omp for schedule(dynamic, 1)
        for (int task = 0; task < tasks; ++task) {
            const int head = task / queryTiles, first = (task % queryTiles) * kQueryTile;
            const int rows = std::min(kQueryTile, count - first);
            const size_t column = size_t(head) * kAttentionHead;
            for (int r = 0; r < rows; ++r)
                for (int k = 0; k < kAttentionHead; ++k)
                    scaled[size_t(r) * kAttentionHead + size_t(k)]
                        = queries[size_t(first + r) * size_t(stride) + column + size_t(k)] * scoreScale;
            const float *headKeys = target + size_t(head) * headBlock;
            const float *valueRows = headValues + size_t(head) * size_t(count) * kAttentionHead;
            for (int pass = 0; pass < passes; ++pass) {
                const int firstKey = pass * passKeys, keyCount = std::min(passKeys, count - firstKey);
                const float *passKeysFrom = headKeys + size_t(firstKey) * kAttentionHead; // whole blocks
                const float *passValues = valueRows + size_t(firstKey) * kAttentionHead;
                float *into = pass == 0 ? accumulated.data() : passed.data();
                float *intoMaxima = pass == 0 ? maxima.data() : passMaxima.data();
                float *intoSums = pass == 0 ? sums.data() : passSums.data();
                for (int r = 0; r < rows; r += kRows)
                    attendUpTo<Kernels>(std::min(kRows, rows - r), scaled.data() + size_t(r) * kAttentionHead,
                                        passKeysFrom, passValues, keyCount, scores.data(),
                                        into + size_t(r) * kAttentionHead, intoMaxima + r, intoSums + r);
                if (pass == 0)
                    continue;
                for (int r = 0; r < rows; ++r) {
                    const float top = std::max(maxima[size_t(r)], passMaxima[size_t(r)]);
                    const float before = std::exp(maxima[size_t(r)] - top), now = std::exp(passMaxima[size_t(r)] - top);
                    float *sum = accumulated.data() + size_t(r) * kAttentionHead;
                    const float *added = passed.data() + size_t(r) * kAttentionHead;
                    for (int k = 0; k < kAttentionHead; ++k)
                        sum[k] = sum[k] * before + added[k] * now;
                    sums[size_t(r)] = sums[size_t(r)] * before + passSums[size_t(r)] * now;
                    maxima[size_t(r)] = top;
                }
            }
            for (int r = 0; r < rows; ++r) {
                const float inverse = 1.0f / sums[size_t(r)];
                const float *sum = accumulated.data() + size_t(r) * kAttentionHead;
                float *out = output + size_t(first + r) * size_t(outputStride) + column;
                for (int k = 0; k < kAttentionHead; ++k)
                    out[k] = sum[k] * inverse;
            }
        }
    }
}

// Below this many multiply-adds a parallel region costs more than it saves.
constexpr size_t kParallelWork = size_t(1) << 17;

// Rows a thread takes at a time in the row-by-row passes (norms, activations, residuals): small enough that
// one thread the system parks holds up a few rows rather than its whole share of them.
constexpr int kRowsPerClaim = 16;

// The side of the square output tiles of a product through BLAS, fixed by the product's shape alone. Each tile
// is one single-threaded call, whose bits depend on its own shape and no thread count; the threads claim them
// one at a time, so one the system parks holds up a tile rather than a fixed share of the product. Every call
// packs its own rows and weights, which costs a single thread 4–13 % against one call for the whole product
// (processor time, the encoder's shapes) at a side of 256 and 4–9 % at 384; so the side is 512 or 384 where
// that still leaves 32 tiles to share out evenly, and 256 otherwise.
int productTileSide(int rows, int outputs)
{
    for (const int side : { 512, 384 })
        if (((rows + side - 1) / side) * ((outputs + side - 1) / side) >= 32)
            return side;
    return 256;
}

// Rows of W are widened one at a time into a per-thread buffer that stays in the first-level cache, then
// dotted with every input row.
void halfMatrixTimesRows(const float *x, int rows, const uint16_t *weight, const float *bias, int outputs, int inputs,
                         float *y)
{
    const bool vector = hasAvx2();
    if (size_t(outputs) * size_t(inputs) * size_t(rows) > kParallelWork)
        WhisperProfile::regionOpened();
    if (vector && rows == 1) {
#pragma omp parallel for schedule(dynamic, 256) if (size_t(outputs) * size_t(inputs) > kParallelWork)
        for (int n = 0; n < outputs; ++n)
            y[n] = halfDot(weight + size_t(n) * size_t(inputs), x, inputs) + (bias ? bias[n] : 0.0f);
        return;
    }
#pragma omp parallel if (size_t(outputs) * size_t(inputs) * size_t(rows) > kParallelWork)
    {
        std::vector<float> row(size_t(inputs) + 16);
#pragma omp for schedule(dynamic, 64)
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
    WhisperProfile::regionOpened();
#pragma omp parallel for schedule(dynamic, 1)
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
    {
        const WhisperProfile::Scope timed(WhisperProfile::Op::Widening);
        halfToFloat(weight, widened.data(), widened.size());
    }
    matmulTransposed(x, rows, inputs, widened.data(), outputs, y, outputs);
    addBias(y, rows, outputs, outputs, bias);
}

void layerNorm(const float *x, float *y, int rows, int width, const float *gamma, const float *beta)
{
    const bool vector = hasAvx2();
    if (rows > 16)
        WhisperProfile::regionOpened();
#pragma omp parallel for schedule(dynamic, kRowsPerClaim) if (rows > 16)
    for (int m = 0; m < rows; ++m) {
        const float *in = x + size_t(m) * size_t(width);
        float *out = y + size_t(m) * size_t(width);
        if (vector)
            layerNormRowAvx2(in, out, width, gamma, beta);
        else
            layerNormRowPortable(in, out, width, gamma, beta);
    }
}

void layerNorm(float *x, int rows, int width, const float *gamma, const float *beta)
{
    layerNorm(x, x, rows, width, gamma, beta);
}

void addBiasGelu(float *y, int rows, int width, const float *bias)
{
    const bool parallel = size_t(rows) * size_t(width) > 65536;
    if (parallel)
        WhisperProfile::regionOpened();
#pragma omp parallel for schedule(dynamic, kRowsPerClaim) if (parallel)
    for (int m = 0; m < rows; ++m) {
        float *row = y + size_t(m) * size_t(width);
        if (hasAvx2()) {
            biasGeluAvx2(row, bias, width);
            continue;
        }
        for (int i = 0; i < width; ++i) {
            const float v = row[i] + (bias ? bias[i] : 0.0f);
            row[i] = 0.5f * v * (1.0f + std::erf(v * float(M_SQRT1_2)));
        }
    }
}

void addBias(float *y, int rows, int width, int ldy, const float *bias)
{
    if (!bias)
        return;
    const bool parallel = size_t(rows) * size_t(width) > 65536;
    if (parallel)
        WhisperProfile::regionOpened();
#pragma omp parallel for schedule(dynamic, kRowsPerClaim) if (parallel)
    for (int m = 0; m < rows; ++m)
        addRow(y + size_t(m) * size_t(ldy), nullptr, bias, width);
}

void addResidual(float *x, const float *y, const float *bias, int rows, int width)
{
    const bool parallel = size_t(rows) * size_t(width) > 65536;
    if (parallel)
        WhisperProfile::regionOpened();
#pragma omp parallel for schedule(dynamic, kRowsPerClaim) if (parallel)
    for (int m = 0; m < rows; ++m)
        addRow(x + size_t(m) * size_t(width), y + size_t(m) * size_t(width), bias, width);
}

void matmulTransposed(const float *x, int rows, int inputs, const float *weight, int outputs, float *y, int ldy)
{
    const int side = productTileSide(rows, outputs);
    const int rowTiles = (rows + side - 1) / side, tiles = rowTiles * ((outputs + side - 1) / side);
    // Tiles that share their weights follow each other, so the threads working at one time read the same
    // few hundred kilobytes of weights.
    const auto product = [&](int tile) {
        const int row = (tile % rowTiles) * side, column = (tile / rowTiles) * side;
        WhisperBlas::sgemm(CblasNoTrans, CblasTrans, std::min(side, rows - row), std::min(side, outputs - column),
                           inputs, 1.0f, x + size_t(row) * size_t(inputs), inputs,
                           weight + size_t(column) * size_t(inputs), inputs, 0.0f,
                           y + size_t(row) * size_t(ldy) + size_t(column), ldy);
    };
    if (tiles == 1 || size_t(rows) * size_t(inputs) * size_t(outputs) <= kParallelWork) {
        for (int tile = 0; tile < tiles; ++tile)
            product(tile);
        return;
    }
    WhisperProfile::regionOpened();
#pragma omp parallel for schedule(dynamic, 1)
    for (int tile = 0; tile < tiles; ++tile)
        product(tile);
}

void tiledAttention(const float *queries, const float *keys, const float *values, int stride, int count, int heads,
                    int headSize, float *output, int outputStride)
{
    if (headSize == kAttentionHead && hasAvx512()) {
        tiledAttention64<Avx512Kernels>(queries, keys, values, stride, count, heads, output, outputStride);
        return;
    }
    if (headSize == kAttentionHead && hasAvx2()) {
        tiledAttention64<Avx2Kernels>(queries, keys, values, stride, count, heads, output, outputStride);
        return;
    }
    // 128 queries × 256 keys of scores (128 KB) plus a 256-key tile of keys and of values (64 KB each at a
    // head size of 64) stay in a core's second-level cache while the tile's two products run.
    constexpr int kQueryTile = 128, kKeyTile = 256;
    const float scoreScale = 1.0f / std::sqrt(float(headSize));
    const int queryTiles = (count + kQueryTile - 1) / kQueryTile;
    const int tasks = heads * queryTiles;
    WhisperProfile::regionOpened();
#pragma omp parallel
    {
        std::vector<float> scores(size_t(kQueryTile) * kKeyTile), sums(kQueryTile), maxima(kQueryTile),
            accumulated(size_t(kQueryTile) * size_t(headSize));
        // Multi-threaded BLAS is not called from here: inside a parallel region each call runs on its thread.
#pragma omp for schedule(dynamic, 1)
        for (int task = 0; task < tasks; ++task) {
            const int head = task / queryTiles, first = (task % queryTiles) * kQueryTile;
            const int rows = std::min(kQueryTile, count - first);
            const size_t column = size_t(head) * size_t(headSize);
            const float *q = queries + size_t(first) * size_t(stride) + column;
            std::fill(sums.begin(), sums.end(), 0.0f);
            std::fill(maxima.begin(), maxima.end(), -INFINITY);
            std::fill(accumulated.begin(), accumulated.end(), 0.0f);
            for (int key = 0; key < count; key += kKeyTile) {
                const int columns = std::min(kKeyTile, count - key);
                WhisperBlas::sgemm(CblasNoTrans, CblasTrans, rows, columns, headSize, scoreScale, q, stride,
                                   keys + size_t(key) * size_t(stride) + column, stride, 0.0f, scores.data(), kKeyTile);
                for (int r = 0; r < rows; ++r) {
                    float *row = scores.data() + size_t(r) * kKeyTile;
                    const float top = std::max(maxima[size_t(r)], maximum(row, columns));
                    const float kept = std::exp(maxima[size_t(r)] - top); // 0 on the first tile
                    sums[size_t(r)] = sums[size_t(r)] * kept + expShifted(row, columns, top);
                    if (key > 0)
                        scale(accumulated.data() + size_t(r) * size_t(headSize), headSize, kept);
                    maxima[size_t(r)] = top;
                }
                WhisperBlas::sgemm(CblasNoTrans, CblasNoTrans, rows, headSize, columns, 1.0f, scores.data(), kKeyTile,
                                   values + size_t(key) * size_t(stride) + column, stride, 1.0f, accumulated.data(),
                                   headSize);
            }
            for (int r = 0; r < rows; ++r) {
                const float *source = accumulated.data() + size_t(r) * size_t(headSize);
                float *target = output + size_t(first + r) * size_t(outputStride) + column;
                const float inverse = 1.0f / sums[size_t(r)];
                for (int i = 0; i < headSize; ++i)
                    target[i] = source[i] * inverse;
            }
        }
    }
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

float maximum(const float *x, int count)
{
    if (hasAvx2())
        return maximumAvx2(x, count);
    float result = -INFINITY;
    for (int i = 0; i < count; ++i)
        result = std::max(result, x[i]);
    return result;
}

std::vector<int> largest(const float *values, int size, int count)
{
    std::vector<int> kept;
    kept.reserve(size_t(count) + 1);
    const auto before = [values](int a, int b) { return values[a] > values[b] || (values[a] == values[b] && a < b); };
    for (int i = 0; i < size; ++i) {
        if (int(kept.size()) == count && !before(i, kept.back()))
            continue;
        kept.insert(std::upper_bound(kept.begin(), kept.end(), i, before), i);
        if (int(kept.size()) > count)
            kept.pop_back();
    }
    return kept;
}

double logSumExp(const float *x, int count)
{
    if (count <= 0)
        return -INFINITY;
    if (hasAvx2())
        return logSumExpAvx2(x, count);
    const float top = *std::max_element(x, x + count);
    if (top == -INFINITY)
        return -INFINITY;
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += std::exp(double(x[i]) - double(top));
    return double(top) + std::log(sum);
}

int argmax(const float *x, int count)
{
    if (count <= 0)
        return 0;
    if (!hasAvx2())
        return int(std::max_element(x, x + count) - x);
    const int found = findAvx2(x, count, maximumAvx2(x, count));
    // Only a NaN, which equals nothing, leaves the maximum unfound; the ordered comparison decides then.
    return found < count ? found : int(std::max_element(x, x + count) - x);
}

float expShifted(float *x, int count, float shift)
{
    if (hasAvx2())
        return expShiftedAvx2(x, count, shift);
    float total = 0;
    for (int i = 0; i < count; ++i) {
        x[i] = std::exp(x[i] - shift);
        total += x[i];
    }
    return total;
}

void scaledDots(const float *q, const float *keys, size_t stride, int count, int size, float scale, float *scores)
{
    if (size == 64 && hasAvx2()) {
        scaledDots64Avx2(q, keys, stride, count, scale, scores);
        return;
    }
    for (int j = 0; j < count; ++j)
        scores[j] = scale * dot(q, keys + size_t(j) * stride, size);
}

void weightedSum(const float *weights, const float *values, size_t stride, int count, int size, float *out)
{
    if (size == 64 && hasAvx2()) {
        weightedSum64Avx2(weights, values, stride, count, out);
        return;
    }
    std::fill(out, out + size, 0.0f);
    for (int j = 0; j < count; ++j)
        addScaled(out, values + size_t(j) * stride, weights[j], size);
}

float halfDot(const uint16_t *weights, const float *x, int count)
{
    if (hasAvx512())
        return halfDotAvx512(weights, x, count);
    if (hasAvx2())
        return halfDotAvx2(weights, x, count);
    float total = 0;
    for (int i = 0; i < count; ++i)
        total += halfToFloat(weights[i]) * x[i];
    return total;
}

void layerNormRow(const float *x, float *y, int width, const float *gamma, const float *beta)
{
    if (hasAvx2())
        layerNormRowAvx2(x, y, width, gamma, beta);
    else
        layerNormRowPortable(x, y, width, gamma, beta);
}

const char *blasKernelName()
{
    return WhisperBlas::functions().coreName();
}

const char *halfKernelName()
{
    return hasAvx512() ? "AVX-512 (products of one row), AVX2+F16C" : hasAvx2() ? "AVX2+F16C" : "portable";
}

} // namespace WhisperKernels

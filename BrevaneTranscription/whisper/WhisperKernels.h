#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The numeric building blocks of the engine: float16 widening, the linear layer over float16 weights,
// LayerNorm, GELU and softmax. Everything computes in float32; weights stay float16 until a block needs them.
namespace WhisperKernels {

float halfToFloat(uint16_t half);
void halfToFloat(const uint16_t *source, float *target, size_t count);

// y[rows × outputs] = x[rows × inputs] · Wᵀ + bias, with W the float16 matrix [outputs × inputs] as the
// checkpoint stores it. Many rows go through BLAS on a widened copy of W; a few rows (a decoding step) read
// W in float16 directly, which halves the memory traffic that bounds a step.
void linear(const float *x, int rows, const uint16_t *weight, const float *bias, int outputs, int inputs, float *y);

// Input rows below this go through the float16 weights directly; from here on, through BLAS on float32 weights.
constexpr int kBlasRowThreshold = 8;

// y[rows × outputs] (rows `ldy` floats apart) = x[rows × inputs] · Wᵀ, with W [outputs × inputs] already
// float32, over the calling thread's OpenMP threads; the same bits for any number of them. No bias: the caller
// folds it into the pass that follows.
void matmulTransposed(const float *x, int rows, int inputs, const float *weight, int outputs, float *y, int ldy);
// y[r][i] += bias[i] over rows `ldy` floats apart.
void addBias(float *y, int rows, int width, int ldy, const float *bias);
// y = GELU(y + bias) over [rows × width]; bias may be null.
void addBiasGelu(float *y, int rows, int width, const float *bias);
// x += y + bias over [rows × width]; bias may be null.
void addResidual(float *x, const float *y, const float *bias, int rows, int width);

// Multi-head attention of every position over every position (no mask), without the full score matrix: each
// task takes one head and a tile of queries. Heads of 64 on a processor with AVX2 or AVX-512 run in registers,
// a few queries' whole score rows at a time (in passes over the keys where the core's cache is small); other
// heads walk the keys in tiles that stay in the core's cache, through BLAS, with a running (online) softmax.
// Queries, keys and values are rows `stride` floats apart; the output rows are `outputStride` apart.
// Deterministic for any number of threads: each output element has one fixed order of operations.
void tiledAttention(const float *queries, const float *keys, const float *values, int stride, int count, int heads,
                    int headSize, float *output, int outputStride);

// Row-level pieces for callers that split the work over their own threads (a decoding step).
float halfDot(const uint16_t *weights, const float *x, int count);
void layerNormRow(const float *x, float *y, int width, const float *gamma, const float *beta);
// scores[j] = scale · (q · keys[j]) over `count` keys of `size` floats, rows `stride` floats apart.
void scaledDots(const float *q, const float *keys, size_t stride, int count, int size, float scale, float *scores);
// out[0, size) = Σ weights[j] · values[j] over `count` value rows `stride` floats apart.
void weightedSum(const float *weights, const float *values, size_t stride, int count, int size, float *out);
float maximum(const float *x, int count);
// The index of the first largest value, as std::max_element finds it, a few times faster (a vocabulary's
// logits in 20 µs rather than 0.2 ms, between two tokens while the other threads wait).
int argmax(const float *x, int count);
// log Σ e^x[i] (−∞ when every value is −∞), the exponentials to float precision: a vocabulary in about 40 µs
// rather than 0.25 ms, twice between two tokens.
double logSumExp(const float *x, int count);
// The indices of the `count` largest values, largest first, the lower index first among equals: one pass
// that looks closer only at values above the smallest kept so far (a vocabulary in a few tens of
// microseconds, where sorting indices by value took a few tenths of a millisecond per sampled token).
std::vector<int> largest(const float *values, int size, int count);
// x ← e^(x − shift); returns the sum of the new values.
float expShifted(float *x, int count, float shift);

// In place over rows of width `width`; gamma and beta are float32.
void layerNorm(float *x, int rows, int width, const float *gamma, const float *beta);
void layerNorm(const float *x, float *y, int rows, int width, const float *gamma, const float *beta);
float dot(const float *a, const float *b, int count);
// y += a · x
void addScaled(float *y, const float *x, float a, int count);
void softmax(float *x, int count);

// A short name for which instruction set the float16 kernels use on this machine.
const char *halfKernelName();
// Which kernels the BLAS library chose for this processor.
const char *blasKernelName();

} // namespace WhisperKernels

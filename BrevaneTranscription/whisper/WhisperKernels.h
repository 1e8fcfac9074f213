#pragma once

#include <cstddef>
#include <cstdint>

// The numeric building blocks of the engine: float16 widening, the linear layer over float16 weights,
// LayerNorm, GELU and softmax. Everything computes in float32; weights stay float16 until a block needs them.
namespace WhisperKernels {

float halfToFloat(uint16_t half);
void halfToFloat(const uint16_t *source, float *target, size_t count);

// y[rows × outputs] = x[rows × inputs] · Wᵀ + bias, with W the float16 matrix [outputs × inputs] as the
// checkpoint stores it. Many rows go through BLAS on a widened copy of W; a few rows (a decoding step) read
// W in float16 directly, which halves the memory traffic that bounds a step.
void linear(const float *x, int rows, const uint16_t *weight, const float *bias, int outputs, int inputs, float *y);

// In place over rows of width `width`; gamma and beta are float32.
void layerNorm(float *x, int rows, int width, const float *gamma, const float *beta);
void layerNorm(const float *x, float *y, int rows, int width, const float *gamma, const float *beta);
void gelu(float *x, size_t count);
float dot(const float *a, const float *b, int count);
// y += a · x
void addScaled(float *y, const float *x, float a, int count);
void softmax(float *x, int count);

// Threads for the engine's work started from the calling thread (OpenMP and OpenBLAS).
void useThreads(int count);
int availableThreads();

// A short name for which instruction set the float16 kernels use on this machine.
const char *halfKernelName();

} // namespace WhisperKernels

#pragma once

namespace velk::audio
{

/** Copies count samples (the rows may overlap); nothing when count <= 0. Audio-thread safe. */
void copySamples(const float* source, float* destination, int count);
void copySamples(const double* source, double* destination, int count);

/** Sets count samples to 0; nothing when count <= 0. Audio-thread safe. */
void zeroSamples(float* destination, int count);

} // namespace velk::audio

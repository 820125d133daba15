// The real FFT wrapper against plain FFTW calls: one forward and one inverse transform per
// iteration, single channel, sizes 512 to 4096; and the pair kernels, which transform two rows
// with one complex transform, against two rows through the real kernels (sizes 64 to 4096).

#include "engine/dsp/ComplexSignal.h"
#include "engine/dsp/RealFft.h"
#include "engine/dsp/RealFftKernels.h"
#include "engine/dsp/Signal.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>

namespace
{

using namespace velk::audio;

// The fixed seed gives equal lengths equal samples, so the benchmarks of one size transform the
// same data and runs can be repeated.
Signal randomSignal(int length)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> values(-1.0f, 1.0f);
    Signal signal(1, length);
    for (int i = 0; i < length; ++i)
        signal.getWritePointer(0)[i] = values(random);
    return signal;
}

void realFftObject(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const Signal input = randomSignal(size);
    // A real transform of N samples has N / 2 + 1 distinct bins, from zero to half the sample
    // rate: 257 for N = 512.
    ComplexSignal spectrum(1, size / 2 + 1);
    Signal output(1, size);
    RealFft fft;
    // Initialised ahead of the loop, so the timing holds transforms only.
    fft.init(size);
    for (auto _ : state)
    {
        fft.forward(input, spectrum);
        fft.inverse(spectrum, output);
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * size);
}

void realFftKernels(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const Signal input = randomSignal(size);
    ComplexSignal spectrum(1, size / 2 + 1);
    // Scratch for the inverse, which gets the spectrum through a read pointer and so needs
    // somewhere else to work.
    ComplexSignal work(1, size / 2 + 1);
    Signal output(1, size);
    const kernels::RealFftPlan* plan = nullptr;
    // The plan pointer starts as null, so the status is checked before the loop uses it.
    throwIfError(kernels::planRealFft(size, plan));
    for (auto _ : state)
    {
        kernels::forwardRealFft(plan, input.getReadPointer(0), spectrum.getWritePointer(0));
        kernels::inverseRealFft(plan, spectrum.getReadPointer(0), output.getWritePointer(0),
                                work.getWritePointer(0));
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * size);
}

// The baseline for the two benchmarks above: the same sizes and input through FFTW directly, with
// separate input and output arrays. FFTW does not normalise, so the round trip scales by N;
// writing it to its own array keeps that gain from building up over the iterations.
void plainFftw(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    float* samples = fftwf_alloc_real(static_cast<std::size_t>(size));
    float* output = fftwf_alloc_real(static_cast<std::size_t>(size));
    fftwf_complex* bins = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
    // FFTW_ESTIMATE picks a plan by heuristic without timing candidates, so set-up is short, but
    // the baseline is not necessarily the fastest plan FFTW could find.
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(size, samples, bins, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(size, bins, output, FFTW_ESTIMATE);
    const Signal input = randomSignal(size);
    // Filled after planning, because FFTW's measuring modes overwrite the arrays; this order stays
    // valid if the planning flag changes.
    for (int i = 0; i < size; ++i)
        samples[i] = input.getReadPointer(0)[i];
    for (auto _ : state)
    {
        fftwf_execute(forward);
        fftwf_execute(inverse); // overwrites the bins, which the next forward recomputes
        benchmark::DoNotOptimize(output);
        // DoNotOptimize above is given only the pointer; this makes the compiler treat the memory
        // behind it as observed too.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(samples);
    fftwf_free(output);
    fftwf_free(bins);
}

/** Two rows forward and back: with the real kernels one after the other, or with the pair kernels.
    Items per second are rows of N samples. */
void twoRows(benchmark::State& state, bool paired)
{
    const int size = static_cast<int>(state.range(0));
    const int bins = size / 2 + 1;
    // Both rows lie end to end in one channel: row 0 starts at sample 0 and row 1 at sample N.
    const Signal input = randomSignal(2 * size);
    Signal output(1, 2 * size);
    Signal work(1, 2 * size);
    // The pair kernels take four separate float rows of N / 2 + 1 values, two for each input row,
    // while the real kernels use one row of complex bins per input row.
    Signal spectra(4, bins);
    ComplexSignal complexSpectra(2, bins);
    const kernels::RealFftPlan* plan = nullptr;
    throwIfError(kernels::planRealFft(size, plan));
    for (auto _ : state)
    {
        if (paired)
        {
            kernels::forwardRealFftPair(plan, input.getReadPointer(0), spectra.getWritePointer(0),
                                        spectra.getWritePointer(1), spectra.getWritePointer(2),
                                        spectra.getWritePointer(3), work.getWritePointer(0));
            kernels::inverseRealFftPair(plan, spectra.getReadPointer(0), spectra.getReadPointer(1),
                                        spectra.getReadPointer(2), spectra.getReadPointer(3),
                                        output.getWritePointer(0), work.getWritePointer(0));
        }
        else
            for (int row = 0; row < 2; ++row)
            {
                kernels::Complex* spectrum = complexSpectra.getWritePointer(row);
                kernels::forwardRealFft(plan, input.getReadPointer(0) + row * size, spectrum);
                // This inverse may destroy its spectrum and needs no scratch; that is harmless
                // here, as the forward transform refills the spectrum in the next iteration.
                kernels::inverseRealFftOverwriting(plan, spectrum, output.getWritePointer(0) + row * size);
            }
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }
    // Counts two rows whatever N is, so these rates compare with each other at one size, but not
    // with the benchmarks above, which count samples.
    state.SetItemsProcessed(state.iterations() * 2);
}

void twoRowsReal(benchmark::State& state)
{
    twoRows(state, false);
}

void twoRowsPaired(benchmark::State& state)
{
    twoRows(state, true);
}

// Doubling from 512 to 4096 gives four sizes, the same for all three single-row benchmarks so that
// their results line up.
BENCHMARK(realFftObject)->RangeMultiplier(2)->Range(512, 4096);
BENCHMARK(realFftKernels)->RangeMultiplier(2)->Range(512, 4096);
BENCHMARK(plainFftw)->RangeMultiplier(2)->Range(512, 4096);
BENCHMARK(twoRowsReal)->RangeMultiplier(2)->Range(64, 4096);
BENCHMARK(twoRowsPaired)->RangeMultiplier(2)->Range(64, 4096);

} // namespace

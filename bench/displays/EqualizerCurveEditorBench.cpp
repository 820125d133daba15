#include "displays/EqualizerCurveEditor.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

EqualizerBand makeBand(EqualizerBandType type, float frequency, float gain)
{
    EqualizerBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    return band;
}

// One band change as a drag of the peak makes it, on a display of the given width with the product's
// five bands: the editor stores the band and recomputes the handles and every curve.
void equalizerBandChange(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    EqualizerCurveEditor display;
    display.setSize(static_cast<int>(state.range(0)), 160);
    display.setGainRange(-12.0f, 12.0f);
    display.setFrequencyRange(20.0f, 24000.0f);
    display.setBand(0, makeBand(EqualizerBandType::highPass, 40.0f, 0.0f));
    display.setBand(1, makeBand(EqualizerBandType::lowShelf, 160.0f, 4.0f));
    display.setBand(2, makeBand(EqualizerBandType::peak, 1200.0f, 6.0f));
    display.setBand(3, makeBand(EqualizerBandType::highShelf, 6000.0f, -3.0f));
    display.setBand(4, makeBand(EqualizerBandType::lowPass, 16000.0f, 0.0f));
    auto peak = display.getBand(2);
    for (auto _ : state)
    {
        peak.frequency = peak.frequency > 1500.0f ? 1000.0f : peak.frequency + 1.0f;
        display.setBand(2, peak);
        benchmark::DoNotOptimize(display.getBand(2));
    }
}
BENCHMARK(equalizerBandChange)->Arg(424)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

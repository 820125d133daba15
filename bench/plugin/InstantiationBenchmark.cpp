// Creating and deleting an instance of the product as a host's plug-in scan does, with no settings
// file and with a full-size hostile one (as many entries as fit under the reader's size limit, or
// the most entries allowed with values that fill it).

#include "plugin/product/ChoralisWrapper.h"
#include "plugin/settings/SettingsFile.h"
#include "plugin/xml/UntrustedXmlReader.h"

#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{

enum class SettingsKind
{
    none,
    manySmallEntries,
    fewLargeEntries,
};

/** A settings file of the kind just under the reader's size limit. */
juce::String settingsText(SettingsKind kind)
{
    const auto limit = static_cast<int>(velk::UntrustedXmlReader::maximumBytes) - 64;
    juce::String text = "<PROPERTIES>";
    if (kind == SettingsKind::manySmallEntries)
    {
        for (int i = 0; text.length() < limit - 64; ++i)
            text << "<VALUE name=\"K" << i << "\" val=\"" << i << "\"/>";
    }
    else
    {
        const int valueLength = limit / velk::SettingsFile::maximumEntries - 64;
        for (int i = 0; i < velk::SettingsFile::maximumEntries; ++i)
            text << "<VALUE name=\"Key-" << i << "\" val=\"" << juce::String::repeatedString("x", valueLength)
                 << "\"/>";
    }
    return text + "</PROPERTIES>";
}

void instantiation(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto kind = static_cast<SettingsKind>(state.range(0));
    const juce::File folder = makeTemporaryFolder("choralis-instantiation-bench");
    setenv("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    if (kind != SettingsKind::none)
    {
        const juce::File file = velk::SettingsFile::getFile("Choralis");
        file.getParentDirectory().createDirectory();
        file.replaceWithText(settingsText(kind), false, false, nullptr);
        state.counters["bytes"] = static_cast<double>(file.getSize());
    }

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessor> plugin(createPluginFilter());
        benchmark::DoNotOptimize(plugin.get());
    }
    unsetenv("XDG_CONFIG_HOME");
    removeTemporaryFolder(folder);
}

} // namespace

BENCHMARK(instantiation)
    ->ArgName("settings")
    ->Arg(static_cast<int>(SettingsKind::none))
    ->Arg(static_cast<int>(SettingsKind::manySmallEntries))
    ->Arg(static_cast<int>(SettingsKind::fewLargeEntries))
    ->Unit(benchmark::kMillisecond);

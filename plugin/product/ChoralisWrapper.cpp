/*
 * Describes the product to the host: its name, version and stereo buses, and a fixed AAX
 * identifier for each supported channel layout.
 */
#include "plugin/product/ChoralisWrapper.h"

#include <cstdint>
#include <utility>

namespace
{

// Packs the first character into the highest byte: 'j', 'c', 'a', 'a' gives 0x6a636161. The casts
// through unsigned char keep a negative char from spreading its sign into the higher bytes.
constexpr juce::int32 fourCharacterCode(char a, char b, char c, char d)
{
    return static_cast<juce::int32>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                    (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                    (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                    static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

} // namespace

// The names and version are static constants, so they can be passed to the base before this
// object's own part exists.
ChoralisWrapper::ChoralisWrapper(std::shared_ptr<velk::audio::ChoralisProcessor> productProcessor,
                                 std::unique_ptr<velk::SettingsFile> settingsFile)
    : velk::ProcessorWrapper(std::move(productProcessor), nameText, nameText, versionText,
                             BusesProperties()
                                 .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput("Output", juce::AudioChannelSet::stereo(), true),
                             std::move(settingsFile))
{
}

juce::int32 ChoralisWrapper::getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                                            const juce::AudioChannelSet& mainOutputLayout,
                                                            bool idForAudioSuite) const
{
    struct Row
    {
        int inputs;
        int outputs;
        char last;
    };
    // Only channel counts are compared, not speaker arrangements. One in and two out picks 'c',
    // giving 'jcac', or 'jyac' for AudioSuite.
    constexpr Row rows[] = {{2, 2, 'a'}, {1, 1, 'b'}, {1, 2, 'c'}};

    for (const Row& row : rows)
        if (mainInputLayout.size() == row.inputs && mainOutputLayout.size() == row.outputs)
            return fourCharacterCode('j', idForAudioSuite ? 'y' : 'c', 'a', row.last);
    // Reached by layouts outside the table, such as two in and one out.
    return juce::AudioProcessor::getAAXPluginIDForMainBusConfig(mainInputLayout, mainOutputLayout,
                                                                idForAudioSuite) +
           3;
}

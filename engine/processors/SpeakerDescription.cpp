/*
 * Builds speaker descriptions from a constant table whose row number is the speaker type. The
 * constructor fetches its row through a bounds-checked lookup, copies position, band limit and
 * short name unchanged and passes only the long name through translateText. Every int finds a row,
 * because numbers without one of their own share row 0.
 */
#include "engine/processors/SpeakerDescription.h"

#include "engine/core/TranslationFunction.h"

#include <iterator>

namespace velk::audio
{

namespace
{

// A row's place in the table is its type number, so inserting or reordering rows renumbers the
// speaker types.
struct SpeakerTypeEntry
{
    const char* shortName;
    const char* name;
    float x;
    float y;
    float z;
    float bandLimit;
};

// Indexed by speaker type; entry 0 stands for every type outside 1..21.
constexpr SpeakerTypeEntry speakerTypes[] = {
    {"N/A", "Undefined", 0.0f, 0.0f, 0.0f, -1.0f},
    {"M", "Mono", 0.0f, 1.0f, 0.0f, -1.0f},
    {"L", "Left", -1.0f, 1.0f, 0.0f, -1.0f},
    {"R", "Right", 1.0f, 1.0f, 0.0f, -1.0f},
    {"C", "Center", 0.0f, 1.0f, 0.0f, -1.0f},
    {"LFE", "Low frequency effects", 0.0f, -1.0f, 0.0f, 120.0f},
    {"LS", "Left surround", -1.0f, -1.0f, 0.0f, -1.0f},
    {"RS", "Right surround", 1.0f, -1.0f, 0.0f, -1.0f},
    {"LC", "Left of center", -0.5f, 1.0f, 0.0f, -1.0f},
    {"RC", "Right of center", 0.5f, 1.0f, 0.0f, -1.0f},
    {"S", "Surround", 0.0f, -1.0f, 0.0f, -1.0f},
    {"SL", "Side left", -1.0f, 0.0f, 0.0f, -1.0f},
    {"SR", "Side right", 1.0f, 0.0f, 0.0f, -1.0f},
    {"TM", "Top middle", 0.0f, 0.0f, 1.0f, -1.0f},
    {"TFL", "Top front left", -1.0f, 1.0f, 1.0f, -1.0f},
    {"TFC", "Top front center", 0.0f, 1.0f, 1.0f, -1.0f},
    {"TFR", "Top front right", 1.0f, 1.0f, 1.0f, -1.0f},
    {"TRL", "Top rear left", -1.0f, -1.0f, 1.0f, -1.0f},
    {"TRC", "Top rear center", 0.0f, -1.0f, 1.0f, -1.0f},
    {"TRR", "Top rear right", 1.0f, -1.0f, 1.0f, -1.0f},
    {"TSL", "Top side left", -1.0f, 0.0f, 1.0f, -1.0f},
    {"TSR", "Top side right", 1.0f, 0.0f, 1.0f, -1.0f},
};

const SpeakerTypeEntry& entryFor(int speakerType)
{
    constexpr int count = static_cast<int>(std::size(speakerTypes));
    // Type 21 is the last with its own row; 0, negative numbers and 22 upwards get the fallback.
    if (speakerType < 1 || speakerType >= count)
        return speakerTypes[0];
    return speakerTypes[speakerType];
}

} // namespace

SpeakerDescription::SpeakerDescription(int speakerType)
    : type(speakerType)
{
    // The type member keeps the number passed even on fallback: 40 gives type 40 with short name
    // "N/A".
    const SpeakerTypeEntry& entry = entryFor(speakerType);
    x = entry.x;
    y = entry.y;
    z = entry.z;
    bandLimit = entry.bandLimit;
    shortName = entry.shortName;
    name = translateText(entry.name);
}

} // namespace velk::audio

#pragma once

#include <cstdint>
#include <string>

namespace velk::audio
{

/** The position, band limit and names of one speaker type. */
struct SpeakerDescription
{
    /** The description of a speaker type (1 "M" to 21 "TSR"); any other type is "N/A" /
        "Undefined" at the origin. The name goes through translateText when built. Allocates. */
    explicit SpeakerDescription(int speakerType);

    int32_t type = 0;
    /** -1 left to +1 right. */
    float x = 0.0f;
    /** -1 rear to +1 front. */
    float y = 0.0f;
    /** 0 at ear level, 1 on the top layer. */
    float z = 0.0f;
    /** Upper band limit in Hz; -1 for a full-range speaker. */
    float bandLimit = -1.0f;
    std::string shortName;
    /** The English name, translated when the description was built. */
    std::string name;
};

} // namespace velk::audio

#pragma once

#include "engine/processors/CustomDataEntry.h"

#include <vector>

namespace velk::audio
{

/** An interface a processor may add to carry named binary blobs in its saved state. */
class BaseCustomData
{
public:
    virtual ~BaseCustomData() = default;

    /** Appends the blobs to save to entries (empty when called), in the order they are stored. */
    virtual void getCustomData(std::vector<CustomDataEntry>& entries) = 0;

    /** Takes the blobs read back from a state, each stream positioned at 0. */
    virtual void setCustomData(const std::vector<CustomDataEntry>& entries) = 0;
};

} // namespace velk::audio

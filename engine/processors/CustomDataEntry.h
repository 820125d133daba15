#pragma once

#include "engine/files/MemoryStream.h"

#include <memory>
#include <string>

namespace velk::audio
{

/** One named binary blob of a processor's state. */
struct CustomDataEntry
{
    std::string key;
    /** The blob: the stream's whole content from its start. May be null (an empty blob). */
    std::shared_ptr<files::MemoryStream> data;
};

} // namespace velk::audio

#pragma once

#include "engine/files/BinaryInputStream.h"

namespace velk::files
{

/** The input side of the project's own streams. */
class InputStream : public BinaryInputStream
{
};

} // namespace velk::files

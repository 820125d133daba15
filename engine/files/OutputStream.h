#pragma once

#include "engine/files/BinaryOutputStream.h"

namespace velk::files
{

/** The output side of the project's own streams. */
class OutputStream : public BinaryOutputStream
{
};

} // namespace velk::files

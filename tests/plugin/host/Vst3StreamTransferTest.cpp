/*
 * Feeds one block of bytes through streams that behave well or badly and checks whether readAll
 * returns the whole content or nothing, depending on the stream and the byte limit.
 */
#include "plugin/host/Vst3StreamTransfer.h"

#include "support/ByteStream.h"

#include <gtest/gtest.h>

namespace
{

using Behaviour = ByteStream::Behaviour;

TEST(Vst3StreamTransfer, ReadsWholeStreamsUpToTheLimitAndNoFurther)
{
    // One and a half times readStep, so the content is more than a single full step.
    juce::MemoryBlock bytes(3 * velk::Vst3StreamTransfer::readStep / 2, true);
    struct Case
    {
        size_t limit;
        Behaviour behaviour;
        bool read;
    };
    // The limit is inclusive: as many bytes as the limit are still read, one more gives no result.
    const Case cases[] = {
        {bytes.getSize(), Behaviour::normal, true},
        {bytes.getSize() - 1, Behaviour::normal, false},
        {bytes.getSize(), Behaviour::hugeSize, true},
        {bytes.getSize(), Behaviour::unsized, true},
        {bytes.getSize(), Behaviour::excessCount, false},
        {bytes.getSize(), Behaviour::endless, false},
        {0, Behaviour::normal, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.behaviour));
        const auto stream = ByteStream::create(bytes, c.behaviour);
        const auto read = velk::Vst3StreamTransfer::readAll(*stream, c.limit);
        EXPECT_EQ(read.has_value(), c.read) << c.limit;
        if (read.has_value())
        {
            EXPECT_EQ(juce::MemoryBlock(read->data(), read->size()), bytes);
        }
    }
}

} // namespace

/*
 * Checks signal handles that keep their own shape over reference-counted sample storage. Copying a
 * handle shares the storage, and a write through a shared handle first gives that handle its own
 * copy, so the tests compare storage addresses as well as samples. Shrinking a handle changes its
 * shape but keeps the storage, which is why the two shapes are checked separately. Other tests
 * cover row alignment, empty shapes, range checks and overlapping copies.
 */
#include "engine/dsp/Signal.h"
#include "engine/dsp/ComplexSignal.h"
#include "engine/dsp/DoubleSignal.h"
#include "engine/dsp/SignalFifo.h"

#include "engine/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace
{

using namespace velk::audio;
using signaltest::makeSignal;
using signaltest::Rows;
using signaltest::toRows;

// The multiple is the number of samples in 64 bytes: 16 for float, 8 for double and for
// complex<float>. Rounding each row up to it keeps the next row on a 64-byte boundary.
template <typename SignalType>
void checkLayout(int channels, int length, int multiple)
{
    using T = typename SignalType::SampleType;
    SignalType signal(channels, length);
    // Integer division rounds up to the multiple: for 100 floats, (100 + 15) / 16 = 7, and 7 x 16
    // = 112.
    const int expectedStride = (length + multiple - 1) / multiple * multiple;
    const std::string where = std::to_string(channels) + " x " + std::to_string(length);

    // Stops here if nothing was allocated, since the checks below dereference the storage.
    ASSERT_FALSE(signal.isEmpty()) << where;
    EXPECT_EQ(signal.getStride(), expectedStride) << where;
    EXPECT_EQ(signal.getData()->getAlignment(), 64);
    for (int channel = 0; channel < channels; ++channel)
    {
        const T* row = signal.getReadPointer(channel);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(row) % 64, 0u) << where << " channel " << channel;
        EXPECT_EQ(row - signal.getReadPointer(0), static_cast<std::ptrdiff_t>(channel) * expectedStride);
    }
    // Every element of every row is writable (ASan checks the block bounds).
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < expectedStride; ++i)
            signal.getWritePointer(channel)[i] = T{};
}

TEST(SignalData, RowsAre64ByteAlignedWithStrideRoundedUpPerType)
{
    for (const int channels : {1, 2, 5})
        for (const int length : {1, 7, 8, 15, 16, 17, 100, 1000})
        {
            checkLayout<Signal>(channels, length, 16);
            checkLayout<DoubleSignal>(channels, length, 8);
            checkLayout<ComplexSignal>(channels, length, 8);
        }
    EXPECT_EQ(Signal(2, 100).getStride(), 112);
    EXPECT_EQ(DoubleSignal(2, 100).getStride(), 104);
    EXPECT_EQ(ComplexSignal(2, 100).getStride(), 104);
    EXPECT_EQ(Signal(1, 16).getStride(), 16);
}

TEST(Signal, EmptyShapesAreValidAndHoldNoStorage)
{
    struct Case
    {
        int channels;
        int length;
    };
    for (const auto& c : {Case{0, 0}, Case{2, 0}, Case{0, 100}})
    {
        // An empty signal still reports the channels and length it was given, and writing
        // operations on it do nothing instead of failing on the null storage.
        Signal signal(c.channels, c.length);
        EXPECT_TRUE(signal.isEmpty());
        EXPECT_EQ(signal.getData(), nullptr);
        EXPECT_EQ(signal.getNumChannels(), c.channels);
        EXPECT_EQ(signal.getLength(), c.length);
        EXPECT_NO_THROW(signal.clear());
        EXPECT_NO_THROW(signal.fill(1.0f, 0));
        EXPECT_NO_THROW(signal *= 2.0f);
        EXPECT_EQ(Signal(c.channels, c.length, 1.0).getData(), nullptr);
        EXPECT_EQ(DoubleSignal(c.channels, c.length, 1.0).getData(), nullptr);
        EXPECT_EQ(ComplexSignal(c.channels, c.length).getData(), nullptr);
    }
    EXPECT_TRUE(Signal().isEmpty());
    EXPECT_THROW(Signal(-1, 10), std::invalid_argument);
    EXPECT_THROW(Signal(1, -10), std::invalid_argument);
    EXPECT_THROW(Signal(1, 10).setSize(1, -1), std::invalid_argument);
}

TEST(Signal, ValueConstructorsFillEveryChannel)
{
    const Signal floats(3, 20, 0.1);
    for (const auto& row : toRows(floats))
        EXPECT_EQ(row, std::vector<float>(20, 0.1f));
    // Exact equality with the double 0.1 would fail if the value passed through a float on its
    // way.
    const DoubleSignal doubles(2, 9, 0.1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(doubles.getReadPointer(channel)[i], 0.1);
}

// Every writing operation, applied to a handle whose samples another handle shares, must leave
// the other handle's samples alone; on a handle that is the only owner it must not reallocate.
TEST(Signal, EveryWritingOperationCopiesSharedSamplesFirst)
{
    const Rows original{{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}};
    const Signal operand = makeSignal({{2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3}});
    // Each operation must change the original rows, or the check for a change below would fail.
    // The two that use the signal itself as the source matter most: the handle gets new storage
    // while the same handle is being read, and the result must still come from the old samples.
    const std::vector<std::pair<const char*, std::function<void(Signal&)>>> operations = {
        {"clear", [](Signal& s) { s.clear(); }},
        {"fill", [](Signal& s) { s.fill(9.0f, 1, 4); }},
        {"copyFrom", [&](Signal& s) { s.copyFrom(2, operand.takeFirst(3)); }},
        {"copyFrom range", [&](Signal& s) { s.copyFrom(0, operand, 1, 3); }},
        {"copyFrom itself", [](Signal& s) { s.copyFrom(1, s, 0, 4); }},
        {"+=", [&](Signal& s) { s += operand; }},
        {"+= itself", [](Signal& s) { s += s; }},
        {"*=", [&](Signal& s) { s *= operand; }},
        {"*= constant", [](Signal& s) { s *= 3.0f; }},
        {"getWritePointer", [](Signal& s) { s.getWritePointer(1)[0] = 42.0f; }},
        {"getArrayOfWritePointers", [](Signal& s) { s.getArrayOfWritePointers()[0][5] = 42.0f; }},
    };
    for (const auto& [name, operation] : operations)
    {
        const Signal first = makeSignal(original);
        Signal second = first;
        // Without shared storage at the start, the check for different storage after the operation
        // would prove nothing.
        ASSERT_EQ(second.getData(), first.getData());
        operation(second);
        EXPECT_EQ(toRows(first), original) << name;
        EXPECT_NE(toRows(second), original) << name << " changed nothing";
        EXPECT_NE(second.getData(), first.getData()) << name;

        Signal unique = makeSignal(original);
        // A raw pointer adds no owner. Keeping a shared pointer here would make the storage count
        // as shared and force the very copy this part rules out.
        const auto* storage = unique.getData().get();
        operation(unique);
        EXPECT_EQ(unique.getData().get(), storage) << name << " reallocated a unique signal";
        EXPECT_EQ(toRows(unique), toRows(second)) << name << " gives the same result on shared storage";
    }
}

TEST(Signal, QueuedBlocksAndOtherTypesAreNotChangedThroughAHandle)
{
    Signal block(1, 4, 1.0);
    SignalFifo fifo;
    fifo.push(block);
    // The block was queued while it held ones, so filling the caller's handle afterwards must not
    // reach the queue.
    block.fill(5.0f, 0);
    EXPECT_EQ(toRows(fifo.pop(4)), (Rows{{1, 1, 1, 1}}));

    DoubleSignal doubles(1, 3, 2.0);
    DoubleSignal doublesCopy = doubles;
    doublesCopy.getWritePointer(0)[0] = 7.0;
    EXPECT_EQ(doubles.getReadPointer(0)[0], 2.0);

    ComplexSignal spectrum(1, 3);
    // The constructor was given no fill value, so this sets the zeros that the last check relies
    // on.
    spectrum.clear();
    ComplexSignal spectrumCopy = spectrum;
    spectrumCopy.getWritePointer(0)[2] = {1.0f, 1.0f};
    EXPECT_EQ(spectrum.getReadPointer(0)[2], std::complex<float>{});
}

TEST(Signal, MakeUniqueCopiesTheWholeStorageShape)
{
    Signal signal = makeSignal({{1, 2, 3, 4}, {5, 6, 7, 8}});
    // False means the storage was kept: the handle is now 1 x 2 over storage of 2 x 4. Making it
    // unique must copy the hidden samples too, because enlarging the handle again later brings
    // them back into view.
    EXPECT_FALSE(signal.setSize(1, 2));
    const Signal shared = signal;
    signal.makeUnique();
    EXPECT_NE(signal.getData(), shared.getData());
    EXPECT_EQ(signal.getData()->getNumChannels(), 2);
    EXPECT_EQ(signal.getData()->getLength(), 4);
    EXPECT_EQ(signal.getStride(), shared.getStride());
    ASSERT_FALSE(signal.setSize(2, 4));
    EXPECT_EQ(toRows(signal), (Rows{{1, 2, 3, 4}, {5, 6, 7, 8}}));
}

TEST(Signal, SetSizeKeepsLargeEnoughStorage)
{
    Signal signal(2, 100);
    const auto* storage = signal.getData().get();
    EXPECT_FALSE(signal.setSize(1, 50));
    EXPECT_EQ(signal.getData().get(), storage);
    EXPECT_EQ(signal.getNumChannels(), 1);
    EXPECT_EQ(signal.getLength(), 50);
    EXPECT_FALSE(signal.setSize(2, 100));
    // True means new storage, needed here for the third channel. It is made for 3 x 50 exactly,
    // without keeping the earlier length of 100.
    EXPECT_TRUE(signal.setSize(3, 50));
    EXPECT_EQ(signal.getData()->getNumChannels(), 3);
    EXPECT_EQ(signal.getData()->getLength(), 50);
    // 51 samples would fit in the padded row of 64, but room is judged by the storage's length of
    // 50, so this reallocates.
    EXPECT_TRUE(signal.setSize(3, 51));

    Signal none;
    EXPECT_TRUE(none.setSize(2, 8));
    EXPECT_NE(none.getData(), nullptr);
    ComplexSignal spectrum;
    EXPECT_TRUE(spectrum.setSize(2, 1025));
    EXPECT_EQ(spectrum.getStride(), 1032);
    EXPECT_FALSE(spectrum.setSize(1, 513));
}

TEST(Signal, SetSizeForOverwriteLeavesSharedStorageToItsOtherHandles)
{
    Signal signal(2, 100);
    const auto* storage = signal.getData().get();
    signal.setSizeForOverwrite(1, 50);
    EXPECT_EQ(signal.getData().get(), storage);

    const Signal other = signal;
    // With a second owner the old samples are left to it and this handle gets fresh storage. The
    // other handle keeps the old block alive, so the new one cannot reuse its address and the
    // comparison is reliable.
    signal.setSizeForOverwrite(1, 50);
    EXPECT_NE(signal.getData().get(), storage);
    EXPECT_EQ(other.getData().get(), storage);
    EXPECT_EQ(signal.getData().use_count(), 1);
    // The new storage has just the requested length, whereas makeUnique keeps the whole old shape.
    EXPECT_EQ(signal.getData()->getLength(), 50);

    Signal none;
    none.setSizeForOverwrite(2, 8);
    EXPECT_EQ(none.getNumChannels(), 2);
    EXPECT_NE(none.getData(), nullptr);
    EXPECT_THROW(none.setSizeForOverwrite(-1, 8), std::invalid_argument);
}

TEST(Signal, IsEmptyTestsStorageAndLengthOnly)
{
    EXPECT_TRUE(Signal().isEmpty());
    EXPECT_TRUE(Signal(2, 0).isEmpty());
    Signal noChannels(2, 10);
    // The storage for 2 x 10 stays, so the signal does not count as empty even with no channels,
    // unlike one constructed with none.
    noChannels.setSize(0, 10);
    EXPECT_FALSE(noChannels.isEmpty());
}

TEST(Signal, FillSetsTheRangeAndChecksIt)
{
    Signal signal(2, 100, 0.0);
    // An end of -1 stands for the signal's length, so this fills samples 10 to 99.
    signal.fill(1.0f, 10, -1);
    for (const auto& row : toRows(signal))
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(row[static_cast<std::size_t>(i)], i >= 10 ? 1.0f : 0.0f) << i;

    signal.fill(2.0f, 50, 50);
    signal.fill(2.0f, 60, 40);
    // The end becomes 100, which lies before 200. Such a range is skipped before the bounds are
    // checked, so a start past the end does not throw.
    signal.fill(2.0f, 200, -1); // to - from <= 0: nothing
    EXPECT_EQ(toRows(signal)[1][60], 1.0f);

    EXPECT_THROW(signal.fill(1.0f, -1, 10), std::out_of_range);
    EXPECT_THROW(signal.fill(1.0f, 0, 101), std::out_of_range);
    EXPECT_THROW(signal.fill(1.0f, 99, 101), std::out_of_range);
}

TEST(Signal, CopyFromChecksRangesAndAllowsOverlap)
{
    const Signal source = makeSignal({{1, 2, 3}, {4, 5, 6}});
    Signal target(2, 6, 0.0);
    target.copyFrom(2, source);
    EXPECT_EQ(toRows(target), (Rows{{0, 0, 1, 2, 3, 0}, {0, 0, 4, 5, 6, 0}}));
    target.copyFrom(0, source, 1, 3);
    EXPECT_EQ(toRows(target), (Rows{{2, 3, 1, 2, 3, 0}, {5, 6, 4, 5, 6, 0}}));
    target.copyFrom(0, source, 2, 2); // nothing
    // The offset 7 lies outside the target, but a reversed range copies nothing and so does not
    // throw.
    target.copyFrom(7, source, 2, 1); // nothing

    // Overlapping self-copies, forwards and backwards.
    Signal self = makeSignal({{0, 1, 2, 3, 4, 5}});
    // Copying one sample at a time from the front would read slots 2 and 3 after overwriting them
    // and give 0, 1, 0, 1, 0, 1. The copy back below is the case that copying from the end would
    // spoil.
    self.copyFrom(2, self, 0, 4);
    EXPECT_EQ(toRows(self), (Rows{{0, 1, 0, 1, 2, 3}}));
    self.copyFrom(0, self, 2, 6);
    EXPECT_EQ(toRows(self), (Rows{{0, 1, 2, 3, 2, 3}}));

    struct Case
    {
        int offset;
        int from;
        int to;
    };
    // In turn: 4 + 3 runs past the target's 6 samples, the offset is negative, the start is
    // negative, and the end 4 passes the source's 3 samples.
    for (const auto& c : {Case{4, 0, 3}, Case{-1, 0, 3}, Case{0, -1, 2}, Case{0, 1, 4}})
        EXPECT_THROW(target.copyFrom(c.offset, source, c.from, c.to), std::out_of_range)
            << c.offset << " " << c.from << " " << c.to;
    // A source with fewer channels than the target is refused, and the check must come before any
    // channel is written.
    Signal threeChannels(3, 6, 0.0);
    EXPECT_THROW(threeChannels.copyFrom(0, source), std::out_of_range);
    EXPECT_EQ(toRows(threeChannels), Rows(3, std::vector<float>(6, 0.0f))) << "a failed copy changes nothing";
}

TEST(Signal, TakeFirstCopiesTheStartOfEveryChannel)
{
    const Signal source = makeSignal({{1, 2, 3, 4}, {5, 6, 7, 8}});
    const Signal first = source.takeFirst(3);
    EXPECT_EQ(toRows(first), (Rows{{1, 2, 3}, {5, 6, 7}}));
    EXPECT_NE(first.getData(), source.getData());
    // Taking no samples is allowed and keeps the channel count; asking for more than the source
    // holds throws.
    EXPECT_TRUE(source.takeFirst(0).isEmpty());
    EXPECT_EQ(source.takeFirst(0).getNumChannels(), 2);
    EXPECT_THROW(source.takeFirst(5), std::out_of_range);
    EXPECT_THROW(source.takeFirst(-1), std::out_of_range);
}

TEST(Signal, ToChannelsRepeatsChannelZero)
{
    const Signal stereo = makeSignal({{1, 2}, {3, 4}});
    struct Case
    {
        int count;
        Rows expected;
    };
    // Channel 1 of the source never appears, even when two channels are asked for.
    const Case cases[] = {
        {0, {}},
        {1, {{1, 2}}},
        {2, {{1, 2}, {1, 2}}},
        {4, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}},
    };
    for (const auto& c : cases)
    {
        const Signal result = stereo.toChannels(c.count);
        EXPECT_EQ(result.getNumChannels(), static_cast<int>(c.expected.size())) << c.count;
        EXPECT_EQ(toRows(result), c.expected) << c.count;
    }
    EXPECT_EQ(stereo.toChannels(1).getData(), stereo.getData()) << "one channel shares the samples";

    // This handle shows one channel over the stereo storage, so filling it must first separate it
    // from the stereo signal.
    Signal mono = stereo.toChannels(1);
    mono.fill(0.0f, 0);
    EXPECT_EQ(toRows(stereo), (Rows{{1, 2}, {3, 4}})) << "writing the shared channel copies first";
    // With no channel zero to repeat, the result is silent but keeps the length of 3.
    EXPECT_EQ(toRows(Signal(0, 3).toChannels(2)), (Rows{{0, 0, 0}, {0, 0, 0}}));
}

} // namespace

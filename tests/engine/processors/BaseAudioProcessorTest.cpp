/*
 * Tests the processor base class and the GUID-like id type. The parameter tests drive a small
 * processor whose table has float, int and bool entries and one null slot, and a listener that
 * logs callbacks as text, so comparing event lists checks their order and number too. A value
 * passed in is limited to the range, rounded for int and bool, and dropped when it is too close to
 * the current one; otherwise it is stored and, if asked for, announced. Gestures frame such
 * changes with begin and end events.
 */
#include "engine/processors/BaseAudioProcessor.h"
#include "engine/processors/ProcessorId.h"

#include "engine/processors/TestProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using velk::ProcessorId;
using velk::audio::BaseAudioProcessor;
using velk::audio::ChannelFormat;
using velk::audio::Signal;
using Events = std::vector<std::string>;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/** Runs call and returns the message of the std::out_of_range it throws ("" when none). */
template <typename Call>
std::string outOfRangeMessage(Call call)
{
    // Exceptions of other types are not caught here and fail the test. A std::out_of_range with an
    // empty text would look like no exception, so tests that expect a throw compare with its full
    // message.
    try
    {
        call();
    }
    catch (const std::out_of_range& error)
    {
        return error.what();
    }
    return "";
}

ChannelFormat makeFormat(int channels, double sampleRate)
{
    ChannelFormat format;
    format.setDefaultLayout(channels);
    format.setSampleRate(sampleRate);
    return format;
}

TEST(BaseAudioProcessor, BaseBehaviourOfTheVirtualOperations)
{
    TestProcessor processor;
    const auto details = processor.getProcessingDetails();
    EXPECT_EQ(details.reserved1, 0);
    EXPECT_EQ(details.latency, 0);
    EXPECT_EQ(details.furtherLatency, 0);
    EXPECT_EQ(details.rateRatio, 1.0);
    EXPECT_EQ(details.reserved2, 0);
    EXPECT_EQ(processor.getMaxNumInputBuses(), 1);
    EXPECT_EQ(processor.getMaxNumOutputBuses(), 1);
    EXPECT_FALSE(processor.supportsDifferentInputOutputLayouts());
    EXPECT_EQ(processor.getName(), "");
    EXPECT_EQ(processor.getUid(), ProcessorId());
    EXPECT_FALSE(processor.hasEditor());
    EXPECT_EQ(processor.createEditor(), nullptr);
    // prepare has not run yet, so the output format is still the empty one.
    EXPECT_EQ(processor.getOutputFormat().getNumChannels(), 0);
    EXPECT_EQ(processor.getOutputFormat().getSampleRate(), 0.0);

    EXPECT_EQ(processor.maximumBlockSize, -1);
    processor.setMaximumBlockSize(512);
    EXPECT_EQ(processor.maximumBlockSize, 512);
}

TEST(BaseAudioProcessor, ProcessPassesTheInputThroughSharingItsSamples)
{
    TestProcessor processor;
    const Signal input(2, 64, 0.25);
    const Signal output = processor.process(input, false);
    EXPECT_EQ(output.getNumChannels(), 2);
    EXPECT_EQ(output.getLength(), 64);
    // Equal addresses, not just equal values: process hands back the input's sample memory without
    // copying it.
    EXPECT_EQ(output.getData(), input.getData());

    // The list starts one entry too long; processBuses has to bring it to the number of input
    // buses, here 2.
    std::vector<Signal> outputs(3);
    processor.processBuses({input, Signal(1, 8, 0.0)}, outputs, true);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].getData(), input.getData());
}

TEST(ProcessorId, HasTheLayoutAndEqualityOfAGuid)
{
    const ProcessorId product(0x4e700d22, 0x2228, 0x41eb, 0x5c02f66a8816d0aaull);
    // Fields are stored with the lowest byte first: 0x4e700d22 begins 22 0d, and the 64-bit last
    // argument begins with aa, its lowest byte.
    const unsigned char expected[16] = {0x22, 0x0d, 0x70, 0x4e, 0x28, 0x22, 0xeb, 0x41,
                                        0xaa, 0xd0, 0x16, 0x88, 0x6a, 0xf6, 0x02, 0x5c};
    unsigned char bytes[16];
    std::memcpy(bytes, &product, sizeof(bytes));
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof(bytes)));

    const ProcessorId zero;
    for (const uint8_t byte : zero.data4)
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(zero.data1 | zero.data2 | zero.data3, 0u);

    // Flips the lowest bit of the last byte, 0x5c to 0x5d. Apart from the zero id, the others
    // below likewise differ from product in one field each, so a comparison that skipped a field
    // would fail.
    ProcessorId differentData4 = product;
    differentData4.data4[7] ^= 1;
    const ProcessorId others[] = {
        zero,
        ProcessorId(0x4e700d23, 0x2228, 0x41eb, 0x5c02f66a8816d0aaull),
        ProcessorId(0x4e700d22, 0x2229, 0x41eb, 0x5c02f66a8816d0aaull),
        ProcessorId(0x4e700d22, 0x2228, 0x41ec, 0x5c02f66a8816d0aaull),
        differentData4,
    };
    EXPECT_EQ(product, ProcessorId(0x4e700d22, 0x2228, 0x41eb, 0x5c02f66a8816d0aaull));
    EXPECT_FALSE(product != ProcessorId(0x4e700d22, 0x2228, 0x41eb, 0x5c02f66a8816d0aaull));
    for (const ProcessorId& other : others)
    {
        EXPECT_NE(product, other);
        EXPECT_FALSE(product == other);
    }
}

TEST(BaseAudioProcessor, RegisteringGrowsTheTableWithNullSlots)
{
    // The processor is given pointers. Declaring both parameters before it means they are
    // destroyed after it.
    velk::audio::TypedProcessorParameter<float> first;
    first.setup("PreDelay", "ms", {0.0f, 500.0f}, 10.0f, 1);
    velk::audio::TypedProcessorParameter<float> second;
    second.setup("EffectLevel", "dB", {-48.0f, 18.0f}, 0.0f, 2);

    BaseAudioProcessor processor;
    EXPECT_EQ(processor.getNumParameters(), 0);

    // Index 5 needs six slots, so 0 to 4 are created empty.
    processor.registerParameter(5, &first);
    EXPECT_EQ(processor.getNumParameters(), 6);
    for (int index = 0; index < 5; ++index)
        EXPECT_FALSE(processor.hasParameter(index)) << index;
    EXPECT_TRUE(processor.hasParameter(5));
    EXPECT_FALSE(processor.hasParameter(6));
    EXPECT_FALSE(processor.hasParameter(-1));

    // A slot in use takes the new parameter in place of the old one, and the replaced object can
    // go into another slot. Both indices lie inside the table, so it does not grow.
    processor.registerParameter(5, &second);
    processor.registerParameter(1, &first);
    EXPECT_EQ(processor.getNumParameters(), 6);
    EXPECT_EQ(processor.getParameterDescriptor(5).name, "EffectLevel");
    EXPECT_EQ(processor.getParameterDescriptor(1).name, "PreDelay");

    EXPECT_EQ(outOfRangeMessage([&] { processor.registerParameter(-1, &first); }), "Parameter index");
    EXPECT_EQ(processor.getNumParameters(), 6);
}

TEST(BaseAudioProcessor, SetParameterValueStoresNotifiesAndIgnoresSmallChanges)
{
    // Its address serves as the source: with a non-null source the listener's text ends in
    // "source", with nullptr that word is absent.
    const int source = 0;
    struct Case
    {
        const char* name;
        int index;
        float value;
        bool notify;
        bool throws;
        float stored;
        Events events;
    };
    // Level starts at 0.5 and has two decimals: 0.504 is 0.004 away and ignored, 0.506 is 0.006
    // away and applied. Voices starts at 4 in the range 1 to 6 and is rounded with ties to even,
    // so 2.5 becomes 2. Infinities are limited like other large values, while a NaN of either sign
    // leaves the parameter alone.
    const Case cases[] = {
        {"negative index", -1, 1.0f, true, true, 0.0f, {}},
        {"index past the table", TestProcessor::count, 1.0f, true, true, 0.0f, {}},
        {"null slot", TestProcessor::nullSlot, 1.0f, true, false, 0.0f, {}},
        {"within the threshold", TestProcessor::level, 0.504f, true, false, 0.5f, {}},
        {"just beyond the threshold",
         TestProcessor::level,
         0.506f,
         true,
         false,
         0.506f,
         {"changed 0 0.506 source"}},
        {"silently", TestProcessor::level, -6.0f, false, false, -6.0f, {}},
        {"limited to the maximum", TestProcessor::level, 20.0f, true, false, 18.0f, {"changed 0 18 source"}},
        {"limited to the minimum",
         TestProcessor::level,
         -100.0f,
         true,
         false,
         -48.0f,
         {"changed 0 -48 source"}},
        {"infinity", TestProcessor::level, infinity, true, false, 18.0f, {"changed 0 18 source"}},
        {"minus infinity", TestProcessor::level, -infinity, true, false, -48.0f, {"changed 0 -48 source"}},
        {"NaN", TestProcessor::level, nan, true, false, 0.5f, {}},
        {"negative NaN", TestProcessor::level, -nan, true, false, 0.5f, {}},
        {"int within its threshold", TestProcessor::voices, 4.5f, true, false, 4.0f, {}},
        {"int rounded", TestProcessor::voices, 4.6f, true, false, 5.0f, {"changed 1 5 source"}},
        {"int tie to even", TestProcessor::voices, 2.5f, true, false, 2.0f, {"changed 1 2 source"}},
        {"int limited", TestProcessor::voices, 9.0f, true, false, 6.0f, {"changed 1 6 source"}},
        {"int NaN", TestProcessor::voices, nan, true, false, 4.0f, {}},
        {"bool rounded", TestProcessor::bypass, 0.6f, true, false, 1.0f, {"changed 3 1 source"}},
        {"bool within its threshold", TestProcessor::bypass, 0.4f, true, false, 0.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestProcessor processor;
        RecordingListener listener;
        processor.addListener(&listener);
        const auto parameters = processor.parameterObjects();

        const std::string message =
            outOfRangeMessage([&] { processor.setParameterValue(c.index, c.value, &source, c.notify); });
        EXPECT_EQ(message, c.throws ? "Parameter index" : "");
        EXPECT_EQ(listener.events, c.events);
        // After a refused index or a null slot, no parameter in the whole table may be marked as
        // changed. The null slot is part of the list, hence the pointer test.
        if (c.throws || c.index == TestProcessor::nullSlot)
        {
            for (velk::audio::ProcessorParameter* parameter : parameters)
            {
                if (parameter != nullptr)
                {
                    EXPECT_FALSE(parameter->isChanged()) << parameter->getName();
                }
            }
            continue;
        }
        EXPECT_EQ(processor.getParameterValue(c.index), c.stored);
        // An expected event means the value was applied. The silent row has no event but applies
        // its value as well, so a change without notification must still set the changed flag.
        const bool applied = !c.events.empty() || !c.notify;
        EXPECT_EQ(parameters[static_cast<size_t>(c.index)]->isChanged(), applied);
        processor.removeListener(&listener);
    }
}

TEST(BaseAudioProcessor, ChangeThresholdFollowsTheCurrentValue)
{
    TestProcessor processor;
    RecordingListener listener;
    processor.addListener(&listener);

    // The comparison is with the stored value, not the last one passed: 0.506 is tested against
    // 0.5, not 0.504, and is applied. 0.51 is then tested against 0.506, a difference of 0.004,
    // and dropped.
    processor.setParameterValue(TestProcessor::level, 0.50f, nullptr, true);
    processor.setParameterValue(TestProcessor::level, 0.504f, nullptr, true);
    processor.setParameterValue(TestProcessor::level, 0.506f, nullptr, true);
    processor.setParameterValue(TestProcessor::level, 0.51f, nullptr, true);
    // Spread starts at 50 and is shown without decimals, so its threshold is coarser: 50.4 is
    // ignored and 50.6 applied.
    processor.setParameterValue(TestProcessor::spread, 50.4f, nullptr, true);
    processor.setParameterValue(TestProcessor::spread, 50.6f, nullptr, true);
    EXPECT_EQ(listener.events, (Events{"changed 0 0.506", "changed 4 50.6"}));
    processor.removeListener(&listener);
}

TEST(BaseAudioProcessor, GesturesBeginAndEndInPairsOnEveryPath)
{
    // Fails in the middle of a gesture, after the begin event, to show that the end event is still
    // sent.
    struct ThrowingListener : BaseAudioProcessor::Listener
    {
        void parameterChanged(int, float, const void*) override
        {
            throw std::runtime_error("listener failed");
        }
    };

    struct Case
    {
        const char* name;
        bool reset;
        int index;
        float value;
        bool throwingListener;
        const char* error;
        Events events;
    };
    // Begin and end frame the attempt, not the change: they also come when the value is dropped
    // and when the slot is null. A bad index throws before any event. A reset differs on a null
    // slot, where it sends nothing.
    const Case cases[] = {
        {"a change", false, TestProcessor::voices, 6.0f, false, "", {"begin 1", "changed 1 6", "end 1"}},
        {"within the threshold", false, TestProcessor::voices, 4.2f, false, "", {"begin 1", "end 1"}},
        {"NaN", false, TestProcessor::voices, nan, false, "", {"begin 1", "end 1"}},
        {"null slot", false, TestProcessor::nullSlot, 1.0f, false, "", {"begin 2", "end 2"}},
        {"bad index", false, TestProcessor::count, 1.0f, false, "Parameter index", {}},
        {"negative index", false, -1, 1.0f, false, "Parameter index", {}},
        {"a failing listener",
         false,
         TestProcessor::voices,
         6.0f,
         true,
         "listener failed",
         {"begin 1", "changed 1 6", "end 1"}},
        {"reset to the default",
         true,
         TestProcessor::level,
         0.0f,
         false,
         "",
         {"begin 0", "changed 0 0.5", "end 0"}},
        {"reset of a null slot", true, TestProcessor::nullSlot, 0.0f, false, "", {}},
        {"reset of a bad index", true, TestProcessor::count, 0.0f, false, "Parameter index", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestProcessor processor;
        // Moves level away from its default of 0.5 so that the reset row has something to undo. No
        // listener is attached yet and notify is false, so the event list starts empty.
        processor.setParameterValue(TestProcessor::level, 7.0f, nullptr, false);
        RecordingListener listener;
        ThrowingListener thrower;
        processor.addListener(&listener);
        // Added second, so the recording listener has logged the change before the exception is
        // thrown.
        if (c.throwingListener)
            processor.addListener(&thrower);

        std::string error;
        try
        {
            if (c.reset)
                processor.resetParameter(c.index);
            else
                processor.setParameterValueWithGesture(c.index, c.value);
        }
        catch (const std::exception& exception)
        {
            error = exception.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(listener.events, c.events);
    }
}

TEST(BaseAudioProcessor, ControlGesturesOpenOncePerParameterUntilClosed)
{
    TestProcessor processor;
    RecordingListener listener;
    processor.addListener(&listener);

    // The result tells the caller whether it opened the gesture. An open gesture is a state of the
    // parameter, not a count: after two begins, one end closes it.
    EXPECT_TRUE(processor.beginControlGesture(TestProcessor::voices));
    EXPECT_FALSE(processor.beginControlGesture(TestProcessor::voices)); // a second control: no second
    EXPECT_TRUE(processor.beginControlGesture(TestProcessor::level));   // another parameter: its own
    processor.endControlGesture(TestProcessor::voices);
    processor.endControlGesture(TestProcessor::voices); // already closed
    EXPECT_TRUE(processor.beginControlGesture(TestProcessor::voices));
    processor.endControlGesture(TestProcessor::voices);
    processor.endControlGesture(TestProcessor::level);

    // No parameter, no gesture, and no exception for indices outside the table.
    for (const int index :
         {static_cast<int>(TestProcessor::nullSlot), static_cast<int>(TestProcessor::count), -1})
    {
        EXPECT_FALSE(processor.beginControlGesture(index));
        processor.endControlGesture(index);
    }
    EXPECT_EQ(listener.events, (Events{"begin 1", "begin 0", "end 1", "begin 1", "end 1", "end 0"}));
}

TEST(BaseAudioProcessor, RangeValueAndDescriptorByIndex)
{
    TestProcessor processor;

    float minimum = -1.0f;
    float maximum = -1.0f;
    processor.getParameterRange(TestProcessor::voices, minimum, maximum);
    EXPECT_EQ(minimum, 1.0f);
    EXPECT_EQ(maximum, 6.0f);
    // A null slot leaves both outputs as they were, whereas a bad index throws.
    minimum = maximum = -1.0f;
    processor.getParameterRange(TestProcessor::nullSlot, minimum, maximum);
    EXPECT_EQ(minimum, -1.0f);
    EXPECT_EQ(maximum, -1.0f);

    EXPECT_EQ(processor.getParameterValue(TestProcessor::spread), 50.0f);
    EXPECT_EQ(processor.getParameterValue(TestProcessor::nullSlot), 0.0f);

    for (const int bad : {-1, static_cast<int>(TestProcessor::count)})
    {
        EXPECT_EQ(outOfRangeMessage([&] { processor.getParameterRange(bad, minimum, maximum); }),
                  "Parameter index");
        EXPECT_EQ(outOfRangeMessage([&] { processor.getParameterValue(bad); }), "Parameter index");
        // The descriptor lookup does not throw for a bad index but returns a descriptor marked
        // invalid, so callers have to test valid.
        EXPECT_FALSE(processor.getParameterDescriptor(bad).valid);
    }

    const auto descriptor = processor.getParameterDescriptor(TestProcessor::level);
    EXPECT_TRUE(descriptor.valid);
    EXPECT_EQ(descriptor.name, "EffectLevel");
    EXPECT_EQ(descriptor.unit, "dB");
    EXPECT_EQ(descriptor.decimals, 2);
    // An empty slot yields a descriptor with two decimals and automatable set, so those fields do
    // not tell it apart from a real one; valid does.
    const auto missing = processor.getParameterDescriptor(TestProcessor::nullSlot);
    EXPECT_FALSE(missing.valid);
    EXPECT_EQ(missing.decimals, 2);
    EXPECT_TRUE(missing.automatable);
}

// A decimal comma in the C locale and the C++ global locale, as a host in Germany might set.
class ParameterTextInGermanLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setlocale with nullptr just asks for the current name. It is copied into a string
        // because later calls may overwrite the storage it points to.
        previousCLocale = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name) != nullptr)
            {
                previousLocale = std::locale::global(std::locale(name));
                german = true;
                break;
            }
    }

    void TearDown() override
    {
        if (german)
            std::locale::global(previousLocale);
        // Comes last because std::locale::global also sets the C locale when given a named locale.
        // The C locale is restored even when no German one was found.
        std::setlocale(LC_ALL, previousCLocale.c_str());
    }

    std::string previousCLocale;
    std::locale previousLocale;
    bool german = false;
};

TEST_F(ParameterTextInGermanLocale, TextsUseAPointAndTheParametersDecimals)
{
    if (!german)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    // A stream takes the global locale when it is constructed, so this one shows what number
    // formatting would do by default.
    std::ostringstream probe;
    probe << 1.5;
    ASSERT_EQ(probe.str(), "1,5") << "the locale must use a decimal comma for this test to mean anything";

    TestProcessor processor;
    struct Case
    {
        int index;
        float value;
        const char* expected;
    };
    // The text is the number, a space and the unit, so voices, shown without a unit, ends in a
    // space. Level keeps two decimals and spread none: 12.3456 gives 12.35 and 49.6 gives 50.
    // 1234.50 has neither a comma nor grouping. A null slot or a bad index gives an empty text and
    // no exception.
    const Case cases[] = {
        {TestProcessor::level, 12.3456f, "12.35 dB"},
        {TestProcessor::level, -6.5f, "-6.50 dB"},
        {TestProcessor::level, 1234.5f, "1234.50 dB"},
        {TestProcessor::spread, 49.6f, "50 %"},
        {TestProcessor::voices, 3.0f, "3 "},
        {TestProcessor::bypass, 1.0f, "On"},
        {TestProcessor::bypass, 0.0f, "Off"},
        {TestProcessor::nullSlot, 1.0f, ""},
        {-1, 1.0f, ""},
        {TestProcessor::count, 1.0f, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processor.getParameterText(c.index, c.value), c.expected) << c.index << " " << c.value;
}

TEST(BaseAudioProcessor, PrepareNotifiesOnlyWhenAFormatChanges)
{
    TestProcessor processor;
    RecordingListener listener;
    processor.addListener(&listener);

    ChannelFormat surround = makeFormat(2, 48000.0);
    // Differs from the plain two-channel format at 48000 in a speaker type alone.
    surround.setSpeakerType(1, 4);
    struct Step
    {
        ChannelFormat input;
        ChannelFormat output;
        bool notifies;
    };
    // The steps depend on their order: each is compared with the formats left by the one before,
    // and the first with the empty formats the processor starts with. A change of rate or channel
    // count on one side is enough to notify.
    const Step steps[] = {
        {makeFormat(2, 48000.0), makeFormat(2, 48000.0), true},
        {makeFormat(2, 48000.0), makeFormat(2, 48000.0), false},
        {makeFormat(2, 44100.0), makeFormat(2, 48000.0), true},
        {makeFormat(2, 44100.0), makeFormat(2, 44100.0), true},
        {makeFormat(2, 44100.0), makeFormat(1, 44100.0), true},
        {makeFormat(2, 44100.0), makeFormat(1, 44100.0), false},
        {surround, makeFormat(1, 44100.0), true},
        {surround, makeFormat(1, 44100.0), false},
        // A NaN sample rate never equals the stored one.
        {surround, makeFormat(1, nan), true},
        {surround, makeFormat(1, nan), true},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        listener.events.clear();
        EXPECT_TRUE(processor.prepare(step.input, step.output));
        const Events expected = step.notifies ? Events{"format " + RecordingListener::describe(step.input) +
                                                       " -> " + RecordingListener::describe(step.output)}
                                              : Events{};
        EXPECT_EQ(listener.events, expected) << "step " << i;
        EXPECT_EQ(processor.getOutputFormat().getSpeakerTypes(), step.output.getSpeakerTypes())
            << "step " << i;
        EXPECT_EQ(processor.getOutputFormat().getSpeakerDescriptions().size(),
                  step.output.getSpeakerTypes().size());
    }
    processor.removeListener(&listener);
}

TEST(BaseAudioProcessor, ListenersAreCalledInOrderOncePerEntry)
{
    TestProcessor processor;
    RecordingListener first;
    RecordingListener second;
    processor.addListener(&first);
    processor.addListener(&second);
    // The same listener may be added twice; it then gets each callback twice.
    processor.addListener(&first);

    // The recording listeners keep separate lists, which cannot show the order between them. The
    // listeners below share one log and override just gestureBegin, so each gesture adds one name
    // per entry.
    std::vector<std::string> order;
    struct OrderListener : BaseAudioProcessor::Listener
    {
        OrderListener(std::vector<std::string>& log, std::string ownName)
            : order(log)
            , name(std::move(ownName))
        {
        }
        void gestureBegin(int) override { order.push_back(name); }
        std::vector<std::string>& order;
        std::string name;
    } a(order, "a"), b(order, "b");
    processor.addListener(&a);
    processor.addListener(&b);
    processor.addListener(&a);

    processor.setParameterValueWithGesture(TestProcessor::voices, 6.0f);
    EXPECT_EQ(first.events, (Events{"begin 1", "begin 1", "changed 1 6", "changed 1 6", "end 1", "end 1"}));
    EXPECT_EQ(order, (Events{"a", "b", "a"}));

    // One removal takes every entry; removing an unknown listener does nothing.
    processor.removeListener(&first);
    processor.removeListener(&first);
    processor.removeListener(&a);
    // The value is now 6, so 1 is a real change and sends three events, which the removed
    // listeners no longer get.
    processor.setParameterValueWithGesture(TestProcessor::voices, 1.0f);
    EXPECT_EQ(first.events.size(), 6u);
    EXPECT_EQ(second.events, (Events{"begin 1", "changed 1 6", "end 1", "begin 1", "changed 1 1", "end 1"}));
    EXPECT_EQ(order, (Events{"a", "b", "a", "b"}));
    processor.removeListener(&second);
    processor.removeListener(&b);
}

TEST(BaseAudioProcessor, ListenersMayAddAndRemoveListenersFromACallback)
{
    TestProcessor processor;
    RecordingListener later;
    RecordingListener added;

    // Removes itself and the listener after it, and adds another, while a gesture begins.
    struct EditingListener : BaseAudioProcessor::Listener
    {
        void gestureBegin(int) override
        {
            // The processor is still going through its listeners when the calls below change the
            // list.
            ++calls;
            owner->removeListener(this);
            owner->removeListener(victim);
            owner->addListener(newcomer);
        }
        BaseAudioProcessor* owner = nullptr;
        BaseAudioProcessor::Listener* victim = nullptr;
        BaseAudioProcessor::Listener* newcomer = nullptr;
        int calls = 0;
    } editor;
    editor.owner = &processor;
    editor.victim = &later;
    editor.newcomer = &added;

    processor.addListener(&editor);
    processor.addListener(&later);
    processor.setParameterValueWithGesture(TestProcessor::voices, 6.0f);

    EXPECT_EQ(editor.calls, 1);
    // Removed before its turn came, so it does not even get the begin event.
    EXPECT_TRUE(later.events.empty());
    // Added during the begin event, it misses that event and hears from the next one on.
    EXPECT_EQ(added.events, (Events{"changed 1 6", "end 1"}));
    processor.removeListener(&added);
}

} // namespace

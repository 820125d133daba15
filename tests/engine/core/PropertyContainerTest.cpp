/*
 * Checks how the property container stores shared variant values, reports changes and answers
 * typed reads. A container subclass and three listeners append to one common log, so a test can
 * compare the order of hook and listener calls as a single sequence. Each test gets a fresh
 * fixture; tests that store several times clear the log just before the store they examine. The
 * read tests leave the log aside and look at returned values, type tests and exceptions.
 */
#include "engine/core/PropertyContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velk::PropertyContainer;
using ValuePtr = std::shared_ptr<Variant::BaseVariantImpl>;

// A stored null pointer is spelled out as a word, so the log can show it without calling through
// it.
std::string text(const ValuePtr& value)
{
    return value == nullptr ? "null" : value->toString();
}

// Records every call, of the container's own hook and of its listeners, in one log.
struct CallLog
{
    std::vector<std::string> entries;
};

// Overrides the container's own change hook, which the tests expect to run before the listeners
// and also for stores that do not notify them.
class RecordingContainer : public PropertyContainer
{
public:
    explicit RecordingContainer(CallLog& callLog)
        : log(callLog)
    {
    }

    void propertyChanged(int key, const ValuePtr& value) override
    {
        log.entries.push_back("hook " + std::to_string(key) + "=" + text(value));
    }

    // Held by reference, so the log must outlive the container.
    CallLog& log;
};

class RecordingListener : public PropertyContainer::Listener
{
public:
    RecordingListener(CallLog& callLog, std::string listenerName)
        : log(callLog)
        , name(std::move(listenerName))
    {
    }

    void propertyChanged(int key, const ValuePtr& value) override
    {
        log.entries.push_back(name + " " + std::to_string(key) + "=" + text(value));
        // Runs after the entry is written, so a listener that removes itself here still appears in
        // the log for the current change.
        if (onChange)
            onChange();
    }

    CallLog& log;
    std::string name;
    // Empty by default, which makes the listener a plain recorder. Tests set it to change the
    // listener list in the middle of a notification.
    std::function<void()> onChange;
};

using Log = std::vector<std::string>;

class PropertyContainerTest : public ::testing::Test
{
protected:
    // Declared first because the container and the listeners below bind references to it: members
    // are built in this order and destroyed in reverse.
    CallLog log;
    RecordingContainer container{log};
    RecordingListener a{log, "a"};
    RecordingListener b{log, "b"};
    RecordingListener c{log, "c"};
};

TEST_F(PropertyContainerTest, StoresCallTheHookAlwaysAndListenersOnlyWhenNotifying)
{
    container.addListener(&a);
    container.addListener(&b);

    struct Case
    {
        std::function<void()> store;
        Log expected;
    };
    // The rows run in order on one container, so later ones overwrite earlier values. setProperty
    // and setInt notify according to their last argument, setString notifies without being asked,
    // and setFloat called like this reaches just the hook.
    const Case cases[] = {
        {[&] { container.setProperty(1, makeIntVariant(10), false); }, {"hook 1=10"}},
        {[&] { container.setProperty(1, makeIntVariant(11), true); }, {"hook 1=11", "a 1=11", "b 1=11"}},
        {[&] { container.setString(2, "s"); }, {"hook 2=s", "a 2=s", "b 2=s"}},
        {[&] { container.setInt(3, 7, true); }, {"hook 3=7", "a 3=7", "b 3=7"}},
        {[&] { container.setInt(3, 8, false); }, {"hook 3=8"}},
        {[&] { container.setFloat(4, 0.5f); }, {"hook 4=0.500000"}},
    };
    for (const auto& store : cases)
    {
        log.entries.clear();
        store.store();
        EXPECT_EQ(log.entries, store.expected);
    }
    // The reads show the last store for each key. Key 3 holds 8 although that store told no
    // listener.
    EXPECT_EQ(container.getInt(1, 0), 11);
    EXPECT_EQ(container.getString(2), "s");
    EXPECT_EQ(container.getInt(3, 0), 8);
    EXPECT_EQ(container.getFloat(4, 0.0f), 0.5f);
}

TEST_F(PropertyContainerTest, ListenerAddedTwiceIsCalledTwiceAndRemovedByOneRemove)
{
    container.addListener(&a);
    container.addListener(&b);
    container.addListener(&a);
    container.setInt(1, 1, true);
    // Calls follow the order of registration, duplicates included: a, b, then a again.
    EXPECT_EQ(log.entries, (Log{"hook 1=1", "a 1=1", "b 1=1", "a 1=1"}));

    log.entries.clear();
    // One call drops both registrations of a, so the next store reaches just the hook and b.
    container.removeListener(&a);
    container.removeListener(&c); // not registered: nothing happens
    container.setInt(1, 2, true);
    EXPECT_EQ(log.entries, (Log{"hook 1=2", "b 1=2"}));
}

TEST_F(PropertyContainerTest, ListenersMayChangeTheListWhileNotified)
{
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        Log expected;
    };
    // Each row starts with the list a, b, c. A listener removed before its turn is skipped, and
    // one added during a notification waits for the next store. In the third row the list is a, b,
    // c, a: the first a is heard, then b removes both entries, so the fourth never gets its turn.
    const Case cases[] = {
        {"a removes itself",
         [&] { a.onChange = [&] { container.removeListener(&a); }; },
         {"hook 1=1", "a 1=1", "b 1=1", "c 1=1"}},
        {"a removes b",
         [&] { a.onChange = [&] { container.removeListener(&b); }; },
         {"hook 1=1", "a 1=1", "c 1=1"}},
        {"b removes a, which comes again later",
         [&]
         {
             // Puts a second entry for a behind c, the one that must be dropped before it is
             // reached.
             container.addListener(&a);
             b.onChange = [&] { container.removeListener(&a); };
         },
         {"hook 1=1", "a 1=1", "b 1=1", "c 1=1"}},
        {"a adds c a second time, heard from the next store on",
         [&] { a.onChange = [&] { container.addListener(&c); }; },
         {"hook 1=1", "a 1=1", "b 1=1", "c 1=1"}},
        {"b removes everyone",
         [&]
         {
             b.onChange = [&]
             {
                 container.removeListener(&a);
                 // Removing itself while its own callback runs must not disturb the walk through
                 // the list; c, also removed here, is no longer called.
                 container.removeListener(&b);
                 container.removeListener(&c);
             };
         },
         {"hook 1=1", "a 1=1", "b 1=1"}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The rows share the fixture, so registrations and callbacks of the previous row are
        // cleared first. One remove per listener is enough even where a row registered it twice.
        for (auto* listener : {&a, &b, &c})
        {
            container.removeListener(listener);
            listener->onChange = nullptr;
        }
        container.addListener(&a);
        container.addListener(&b);
        container.addListener(&c);
        // Runs after the three registrations, so a listener added here lands at the end of the
        // list.
        test.setUp();
        log.entries.clear();
        container.setInt(1, 1, true);
        EXPECT_EQ(log.entries, test.expected);
    }

    // The listener added during a notification hears the next one.
    for (auto* listener : {&a, &b, &c})
    {
        container.removeListener(listener);
        listener->onChange = nullptr;
    }
    container.addListener(&a);
    a.onChange = [&]
    {
        container.addListener(&b);
        a.onChange = nullptr;
    };
    // This store just triggers the callback that adds b. Its log entries are thrown away, so the
    // comparison below sees the next store alone.
    container.setInt(1, 2, true);
    log.entries.clear();
    container.setInt(1, 3, true);
    EXPECT_EQ(log.entries, (Log{"hook 1=3", "a 1=3", "b 1=3"}));
}

TEST_F(PropertyContainerTest, ReplacingReleasesTheOldValueWhileItsHoldersKeepIt)
{
    container.setProperty(1, makeStringVariant("old"), false);
    // Observes the first value without keeping it alive, so it can tell whether the container let
    // go of it.
    std::weak_ptr<Variant::BaseVariantImpl> released;
    {
        // The local owner ends with this block, which leaves the container as the sole owner of
        // the value under key 2.
        auto first = makeIntVariant(1);
        released = first;
        container.setProperty(2, first, false);
    }
    // This owner stays in scope past the replacement. Reading "held" from it afterwards shows that
    // a store swaps in a new value object and does not write into the old one.
    auto holder = makeStringVariant("held");
    container.setProperty(3, holder, false);

    container.setString(1, "new");
    container.setInt(2, 2, false);
    container.setString(3, "replaced");

    EXPECT_TRUE(released.expired());
    EXPECT_EQ(Variant::get<std::string>(holder), "held");
    EXPECT_EQ(container.getString(3), "replaced");
    EXPECT_EQ(container.getString(1), "new");
}

TEST_F(PropertyContainerTest, ReadsWithoutDefaultThrowTheDocumentedErrors)
{
    container.setInt(1, 5, false);
    // A stored null counts as a present key: reading it fails with the type error of key 2 below,
    // not with the missing-key error of key 9.
    container.setProperty(2, nullptr, false);

    struct Case
    {
        int key;
        bool outOfRange;
        const char* message;
    };
    // Key 9 was never stored, key 1 holds an int, and key 2 holds a null pointer.
    const Case cases[] = {
        {9, true, "invalid map<K, T> key"},
        {1, false, "Variant::get: Invalid type exception."},
        {2, false, "Variant::get: Invalid type exception."},
    };
    for (const auto& row : cases)
    {
        try
        {
            (void)container.getString(row.key);
            ADD_FAILURE() << "no exception for key " << row.key;
        }
        catch (const std::out_of_range& error)
        {
            // std::out_of_range is a logic error and not a std::runtime_error, so the two handlers
            // cannot catch each other's exception. The flag then confirms that the right one ran.
            EXPECT_TRUE(row.outOfRange);
            EXPECT_STREQ(error.what(), row.message);
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_FALSE(row.outOfRange);
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

TEST_F(PropertyContainerTest, ReadsWithDefaultAndTypeTestsTakeOnlyTheExactType)
{
    using Modes = LevelMeterModes;
    // Stored as false because the reads below pass true as default: a stored true could not be
    // told from the fallback.
    container.setProperty(1, std::make_shared<Variant::VariantImpl<bool>>(false), false);
    container.setProperty(2, std::make_shared<Variant::VariantImpl<double>>(2.0), false);
    container.setFloat(3, 3.5f);
    container.setInt(4, 4, false);
    container.setProperty(5, std::make_shared<Variant::VariantImpl<juce::String>>("j"), false);
    container.setString(6, "6");
    container.setProperty(
        7, std::make_shared<Variant::VariantImpl<Modes::MeasurementMode>>(Modes::SamplePeak), false);
    container.setProperty(8, std::make_shared<Variant::VariantImpl<Modes::LevelMeterMode>>(Modes::K12),
                          false);
    // An unsigned 4 must not pass for an int, so getInt is expected to return its default of 7.
    container.setProperty(9, std::make_shared<Variant::VariantImpl<unsigned int>>(4u), false);
    container.setProperty(10, nullptr, false);

    struct Case
    {
        int key;
        const char* holds; // the one type test that answers true, or "" for none
        bool boolRead;
        int intRead;
        float floatRead;
        Modes::MeasurementMode measurementRead;
        Modes::LevelMeterMode meterRead;
    };
    // The defaults 7, -1 and TruePeak differ from the stored values, so each cell shows whether
    // the value or the fallback was returned. The double under key 2 is not converted for
    // getFloat, which gives -1. Key 10 holds null and key 99 was never stored, and both read like
    // a wrong type.
    const Case cases[] = {
        {1, "bool", false, 7, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
        {2, "double", true, 7, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
        {3, "float", true, 7, 3.5f, Modes::TruePeak, Modes::DigitalFullScale},
        {4, "int", true, 4, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
        {5, "juce", true, 7, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
        {6, "string", true, 7, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
        {7, "", true, 7, -1.0f, Modes::SamplePeak, Modes::DigitalFullScale},
        {8, "", true, 7, -1.0f, Modes::TruePeak, Modes::K12},
        {9, "", true, 7, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
        {10, "", true, 7, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
        {99, "", true, 7, -1.0f, Modes::TruePeak, Modes::DigitalFullScale},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE("key " + std::to_string(row.key));
        // Copied into a std::string so that the comparisons below look at characters and not at
        // pointers.
        const std::string holds = row.holds;
        EXPECT_EQ(container.holdsBool(row.key), holds == "bool");
        EXPECT_EQ(container.holdsDouble(row.key), holds == "double");
        EXPECT_EQ(container.holdsFloat(row.key), holds == "float");
        EXPECT_EQ(container.holdsInt(row.key), holds == "int");
        EXPECT_EQ(container.holdsJuceString(row.key), holds == "juce");
        EXPECT_EQ(container.holdsString(row.key), holds == "string");
        EXPECT_EQ(container.getBool(row.key, true), row.boolRead);
        EXPECT_EQ(container.getInt(row.key, 7), row.intRead);
        EXPECT_EQ(container.getFloat(row.key, -1.0f), row.floatRead);
        EXPECT_EQ(container.getMeasurementMode(row.key, Modes::TruePeak), row.measurementRead);
        // Takes no default here: on a missing key or a wrong type it falls back to
        // DigitalFullScale.
        EXPECT_EQ(container.getLevelMeterMode(row.key), row.meterRead);
    }
}

} // namespace

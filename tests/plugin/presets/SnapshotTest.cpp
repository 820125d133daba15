/*
 * Checks that a product's settings survive being written to a stream and read back, and that undo,
 * redo, A/B and preset loading move between states as intended. A snapshot carries the parameter
 * values and the preset name, so most checks compare those two together. History steps are
 * recorded by pushing the present state before a change, and the tests keep to that order. The
 * last test drives the product and a small independent model with the same random operations and
 * compares them after each one.
 */
#include "engine/files/MemoryStream.h"
#include "plugin/presets/ProcessorSettingsManager.h"

#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using velk::ProcessorSettingsManager;
using velk::files::MemoryStream;

// Rewinds first, since writing leaves the position at the end. Reading leaves it at the end again,
// and the first test then restores from that same stream, so restoring may not depend on where the
// position stands.
std::vector<unsigned char> contentOf(MemoryStream& stream)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(stream.getSize()));
    stream.seek(0);
    stream.read(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

TEST(Snapshot, HoldsTheStateBlockThenTheTaggedName)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    // The literal is split after \xa4 because a hex escape takes in as many hex digits as follow,
    // and the "c" of "che" is one.
    product.setCurrentPresetName(juce::String::fromUTF8("Fl\xc3\xa4"
                                                        "che"));
    auto stream = std::make_shared<MemoryStream>();
    ASSERT_TRUE(product.takeSnapshot(stream));

    const std::vector<unsigned char> bytes = contentOf(*stream);
    // Four bytes, then eight for each of the six parameters: 52 bytes. The name part adds an
    // eight-byte tag, a four-byte length and seven bytes of text, 71 in total. The name has six
    // characters but seven bytes, because "ä" takes two in UTF-8.
    const size_t block = 4 + 6 * 8;
    ASSERT_EQ(bytes.size(), block + 8 + 4 + 7);
    // The length field counts bytes, lowest byte first: 7, 0, 0, 0. The text follows it without a
    // terminating zero.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + block, bytes.end()),
              (std::vector<unsigned char>{0x3e, 0x47, 0x43, 0x09, 0x4a, 0xaf, 0x04, 0x87, 7, 0, 0, 0, 'F',
                                          'l', 0xc3, 0xa4, 'c', 'h', 'e'}));

    product.setValues({-6.0f, 2.0f, 0.0f, 0.0f, 5.0f, 70.0f});
    product.setCurrentPresetName("Other");
    // Made after the changes above, so that it holds the events of the restore alone: one for the
    // values, then one for the name, in that order.
    EventRecorder recorder(product);
    ASSERT_TRUE(product.restoreSnapshot(stream));
    EXPECT_EQ(product.values(), product.defaults());
    EXPECT_EQ(product.getCurrentPresetName(), juce::String::fromUTF8("Fl\xc3\xa4"
                                                                     "che"));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"loaded", "preset Fl\xc3\xa4"
                                                                   "che"}));
}

TEST(Snapshot, ShortOrNamelessSnapshots)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    auto full = std::make_shared<MemoryStream>();
    product.setValues({-6.0f, 2.0f, 0.0f, 0.0f, 5.0f, 70.0f});
    ASSERT_TRUE(product.takeSnapshot(full));
    const std::vector<unsigned char> bytes = contentOf(*full);

    product.loadPreset(0);
    product.setCurrentPresetName("Kept");
    const std::vector<float> defaults = product.values();

    auto tooShort = std::make_shared<MemoryStream>();
    // Fifteen of the 52 bytes end inside the state block. Restoring has to refuse them as a whole
    // and leave the values as they were, not apply those that happen to be complete.
    tooShort->write(bytes.data(), 15);
    EXPECT_FALSE(product.restoreSnapshot(tooShort));
    EXPECT_EQ(product.values(), defaults);

    auto blockOnly = std::make_shared<MemoryStream>();
    // These 52 bytes stop exactly where the name's tag would begin. Such a snapshot is valid: the
    // values are taken and the present name stays.
    blockOnly->write(bytes.data(), 4 + 6 * 8);
    EXPECT_TRUE(product.restoreSnapshot(blockOnly));
    EXPECT_EQ(product.values(), (std::vector<float>{-6.0f, 2.0f, 0.0f, 0.0f, 5.0f, 70.0f}));
    EXPECT_EQ(product.getCurrentPresetName(), "Kept");
}

TEST(Snapshot, UndoRedoAndABFollowTheirRules)
{
    const TemporaryPresetFolders folders;
    // Becomes row 1 of the preset list, behind "Reset" at row 0.
    TemporaryPresetFolders::write(folders.userFolder().getChildFile("Loud.xml"),
                                  "<Preset><ParameterSettings><Parameter id=\"0\" value=\"12\"/>"
                                  "</ParameterSettings></Preset>");
    PresetTestProduct product;
    const std::vector<float> initial = product.values();

    // Empty histories: nothing happens.
    product.undo();
    product.redo();
    EXPECT_EQ(product.values(), initial);

    // Undo then redo returns to the state before the undo, name included.
    product.loadPreset(1);
    ASSERT_EQ(product.getCurrentPresetName(), "Loud");
    const std::vector<float> loud = product.values();
    product.undo();
    EXPECT_EQ(product.values(), initial);
    // The name goes back with the values because a snapshot contains it. It contains no preset
    // index, so name and index can disagree after an undo.
    EXPECT_EQ(product.getCurrentPresetName(), "Reset");
    EXPECT_EQ(product.getCurrentPresetIndex(), 1) << "undo leaves the index alone";
    product.redo();
    EXPECT_EQ(product.values(), loud);
    EXPECT_EQ(product.getCurrentPresetName(), "Loud");

    // Edit, undo, edit: the second edit forgets the redo step.
    product.pushUndoSnapshot();
    product.setParameterValue(PresetTestProcessor::depth, 60.0f, nullptr, false);
    product.undo();
    // Recording a step clears the redo history, so the redo below finds nothing and depth stays at
    // 70. Had the step to 60 survived, depth would become 60.
    product.pushUndoSnapshot();
    product.setParameterValue(PresetTestProcessor::depth, 70.0f, nullptr, false);
    product.redo();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::depth), 70.0f);

    // The first swap brings back the initial settings with an empty name, the second the preset.
    const std::vector<float> current = product.values();
    product.swapAB();
    EXPECT_EQ(product.values(), initial);
    EXPECT_EQ(product.getCurrentPresetName(), "");
    product.swapAB();
    EXPECT_EQ(product.values(), current);
    EXPECT_EQ(product.getCurrentPresetName(), "Loud");

    // Storing then swapping leaves the parameters unchanged.
    product.storeABSnapshot();
    product.swapAB();
    EXPECT_EQ(product.values(), current);
}

TEST(Snapshot, AnUnchangedStepIsTakenBackOnlyRightAfterItWasRecorded)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    const auto depth = PresetTestProcessor::depth;

    // A step followed by a change stays; one followed by nothing goes, and the redo step it forgot
    // returns.
    product.pushUndoSnapshot();
    product.setParameterValue(depth, 60.0f, nullptr, false);
    // Depth went from its recorded value to 60, so the step is needed for undo and is kept. The
    // undo below then uses it up and moves the state with 60 to the redo history.
    EXPECT_FALSE(product.discardUndoSnapshotIfUnchanged());
    product.undo();
    product.pushUndoSnapshot();
    EXPECT_TRUE(product.discardUndoSnapshotIfUnchanged());
    EXPECT_EQ(product.getUndoDepth(), 0u);
    product.redo();
    EXPECT_EQ(product.getParameterValue(depth), 60.0f) << "the redo step came back";

    // A change that was undone within the action leaves the settings as recorded: the step goes.
    product.pushUndoSnapshot();
    product.setParameterValue(depth, 70.0f, nullptr, false);
    product.setParameterValue(depth, 60.0f, nullptr, false);
    // The comparison is between states, not a count of changes: 60 was recorded, depth went to 70
    // and came back to 60.
    EXPECT_TRUE(product.discardUndoSnapshotIfUnchanged());

    // Only the last recorded step, and only while nothing else changed the history.
    product.pushUndoSnapshot();
    product.undo();
    // Depth is 60 throughout this part, so the refusals come from the history having moved since
    // the step was recorded, not from a difference in the settings.
    EXPECT_FALSE(product.discardUndoSnapshotIfUnchanged());
    product.redo();
    EXPECT_FALSE(product.discardUndoSnapshotIfUnchanged());
    EXPECT_FALSE(product.discardUndoSnapshotIfUnchanged()) << "nothing recorded";
}

TEST(Snapshot, HistoriesKeepTheNewestHundredSteps)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    // Halves are exact in a float, so the results can be compared for equality. Step 50 gives 25
    // and step 150 gives 75.
    const auto depthAt = [](int step) { return static_cast<float>(step) * 0.5f; };
    for (int step = 1; step <= 150; ++step)
    {
        product.pushUndoSnapshot();
        product.setParameterValue(PresetTestProcessor::depth, depthAt(step), nullptr, false);
    }

    // The snapshot taken at step n holds the depth of step n - 1, so 150 pushes record the states
    // 0 to 149. The newest hundred are 50 to 149, and undo stops at state 50. The other 50 calls
    // find an empty history and change nothing.
    for (int i = 0; i < 150; ++i)
        product.undo();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::depth), depthAt(50))
        << "the oldest steps went first";

    for (int i = 0; i < 150; ++i)
        product.redo();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::depth), depthAt(150));
}

/** The settings as the model sees them. */
struct ModelState
{
    std::vector<float> values;
    juce::String name;

    bool operator==(const ModelState& other) const { return values == other.values && name == other.name; }
};

/** What undo, redo, A/B and preset loading should do, kept apart from the manager. */
class ReferenceModel
{
public:
    // The other A/B side starts with the same values but an empty name, so a first swap before any
    // edit changes the name alone. The initial state is copied, not moved, because the line after
    // still reads its values.
    ReferenceModel(ModelState initial, std::vector<ModelState> presetRows)
        : current(initial)
        , abSide{initial.values, ""}
        , rows(std::move(presetRows))
    {
    }

    // Stands for pushUndoSnapshot() followed by a parameter change. The state is recorded before
    // the value is overwritten, as undo has to return to it.
    void edit(int index, float value)
    {
        record(undoSteps, current);
        redoSteps.clear();
        current.values[static_cast<size_t>(index)] = value;
    }

    void undo() { step(undoSteps, redoSteps); }
    void redo() { step(redoSteps, undoSteps); }

    // Swapping, storing and renaming leave both histories alone. An undo after a rename therefore
    // brings back the name that was recorded with the step.
    void swapAB() { std::swap(current, abSide); }
    void storeAB() { abSide = current; }
    void rename(const juce::String& name) { current.name = name; }

    // A row outside the list is ignored before anything is recorded, so it costs no undo step and
    // keeps the redo steps.
    void load(int row)
    {
        if (row < 0 || row >= static_cast<int>(rows.size()))
            return;
        record(undoSteps, current);
        redoSteps.clear();
        currentRow = row;
        current = rows[static_cast<size_t>(row)];
    }

    ModelState current;
    // Changed by loading alone; undo, redo and swapping leave it where it is.
    int currentRow = 0;

private:
    static void record(std::deque<ModelState>& steps, const ModelState& state)
    {
        // The newest step is at the back and the oldest at the front. One step is added at a time,
        // so dropping one is enough to stay within the limit.
        steps.push_back(state);
        if (steps.size() > ProcessorSettingsManager::maximumHistorySteps)
            steps.pop_front();
    }

    // Undo and redo are the same move with the two histories exchanged. With nothing to go to, it
    // returns before recording, or the other history would gain a step that leads nowhere.
    void step(std::deque<ModelState>& from, std::deque<ModelState>& to)
    {
        if (from.empty())
            return;
        record(to, current);
        current = from.back();
        from.pop_back();
    }

    ModelState abSide;
    std::vector<ModelState> rows;
    std::deque<ModelState> undoSteps;
    std::deque<ModelState> redoSteps;
};

TEST(Snapshot, RandomOperationsMatchAReferenceModel)
{
    const TemporaryPresetFolders folders;
    // Values on grids coarser than every change threshold, so every change is applied.
    const std::vector<std::vector<float>> grids = {
        {-48.0f, -12.5f, -6.0f, 0.0f, 3.5f, 18.0f}, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}, {}, {0.0f, 1.0f},
        {0.5f, 1.0f, 2.25f, 7.5f, 10.0f},           {0.0f, 20.0f, 33.5f, 80.0f, 100.0f},
    };
    // These values also lie on the grids above, so an edit can pick out and exclude the current
    // value after a preset was loaded.
    const std::vector<std::vector<float>> presetValues = {
        {-6.0f, 2.0f, 0.0f, 0.0f, 7.5f, 80.0f},
        {3.5f, 6.0f, 0.0f, 1.0f, 0.5f, 0.0f},
    };
    for (size_t i = 0; i < presetValues.size(); ++i)
    {
        juce::String parameters;
        for (int index = 0; index < 6; ++index)
            parameters << "<Parameter id=\"" << index << "\" value=\""
                       << presetValues[i][static_cast<size_t>(index)] << "\"/>";
        TemporaryPresetFolders::write(folders.userFolder().getChildFile("Preset " + juce::String(i) + ".xml"),
                                      "<Preset><ParameterSettings>" + parameters +
                                          "</ParameterSettings></Preset>");
    }

    // Fixed seeds make a failure repeatable. Each seed gets a fresh product and model, while the
    // preset files are shared.
    for (const unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        PresetTestProduct product;
        ASSERT_EQ(product.getNumPresets(), 3);
        ReferenceModel model(
            {product.values(), "Reset"},
            {{product.defaults(), "Reset"}, {presetValues[0], "Preset 0"}, {presetValues[1], "Preset 1"}});
        std::mt19937 random(seed);
        // Gives 0 to count - 1. The count must not be zero, since the subtraction would wrap round
        // to a huge upper bound.
        const auto pick = [&random](size_t count)
        { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, count - 1)(random)); };

        for (int step = 0; step < 1500; ++step)
        {
            std::string operation;
            // Edits take two of the eight outcomes and so come up twice as often as each other
            // operation; 7 falls to the default case, the rename.
            switch (pick(8))
            {
            case 0:
            case 1:
            {
                size_t index = pick(grids.size());
                while (grids[index].empty())
                    index = pick(grids.size());
                std::vector<float> choices = grids[index];
                const float currentValue = product.getParameterValue(static_cast<int>(index));
                // Removing the present value makes each edit a real change. Every grid that can be
                // chosen has at least two entries, so one is left to pick: parameter 3 at 0 can
                // only go to 1.
                choices.erase(std::remove(choices.begin(), choices.end(), currentValue), choices.end());
                const float value = choices[pick(choices.size())];
                operation = "edit " + std::to_string(index);
                product.pushUndoSnapshot();
                product.setParameterValueWithGesture(static_cast<int>(index), value);
                model.edit(static_cast<int>(index), value);
                break;
            }
            case 2:
                operation = "undo";
                product.undo();
                model.undo();
                break;
            case 3:
                operation = "redo";
                product.redo();
                model.redo();
                break;
            case 4:
                operation = "swap";
                product.swapAB();
                model.swapAB();
                break;
            case 5:
                operation = "store";
                product.storeABSnapshot();
                model.storeAB();
                break;
            case 6:
            {
                // Gives -1 to 3, while the valid rows are 0 to 2. The two outer values check that
                // a bad row leaves the product untouched.
                const int row = static_cast<int>(pick(5)) - 1;
                operation = "load " + std::to_string(row);
                product.loadPreset(row);
                model.load(row);
                break;
            }
            default:
            {
                const juce::String names[] = {"", "Mine",
                                              juce::String::fromUTF8("\xc3\x9c"
                                                                     "ber")};
                const juce::String name = names[pick(3)];
                operation = "rename";
                product.setCurrentPresetName(name);
                model.rename(name);
                break;
            }
            }

            // Stops at the first difference, because the states after it would differ as a mere
            // consequence.
            ASSERT_EQ(product.values(), model.current.values) << "step " << step << ": " << operation;
            ASSERT_EQ(product.getCurrentPresetName(), model.current.name)
                << "step " << step << ": " << operation;
            ASSERT_EQ(product.getCurrentPresetIndex(), model.currentRow)
                << "step " << step << ": " << operation;
        }
    }
}

} // namespace

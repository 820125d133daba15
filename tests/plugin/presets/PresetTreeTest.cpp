/*
 * Runs the preset manager against real files in temporary folders and checks the scan, the search,
 * renaming, stepping through rows, loading and listener calls. A test creates its entries before
 * it constructs the product, because construction already scans the folders; later changes on disk
 * show only after rebuildPresetTree. The scan yields a flat list of rows and a tree whose presets
 * carry their row number, and the helpers turn both into text for comparison. Where events matter,
 * the recorder is attached after the setup, so that it hears only the calls under test.
 */
#include "plugin/presets/ProcessorSettingsManager.h"

#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

using velk::ProcessorSettingsManager;

/** The tree as text: Name#Index for a preset, Name[children] for a folder. */
std::string describe(const juce::ValueTree& node)
{
    const std::string name = node.getProperty("Name").toString().toStdString();
    if (node.hasType("Preset"))
        return name + "#" + node.getProperty("Index").toString().toStdString();

    // The root has no name in the expected texts, so a whole description starts with a bare
    // bracket. Children follow in tree order, separated by one space, as in "[Factory
    // presets[Reset#0] User presets[]]".
    std::string text = name + "[";
    for (int i = 0; i < node.getNumChildren(); ++i)
        text += (i > 0 ? " " : "") + describe(node.getChild(i));
    return text + "]";
}

std::vector<std::string> rowNames(const ProcessorSettingsManager& manager)
{
    std::vector<std::string> names;
    for (int row = 0; row < manager.getNumPresets(); ++row)
        names.push_back(manager.getPresetName(row).toStdString());
    return names;
}

/** Creates the entries below the temporary folders: "F/..." in the factory folder, "U/..." in the
    user folder; a path ending in '/' is an empty folder, others are preset files that set
    nothing. */
void createEntries(const TemporaryPresetFolders& folders, std::initializer_list<const char*> entries)
{
    for (const juce::String entry : entries)
    {
        // Anything that does not start with "F/" lands in the user folder; substring(2) then drops
        // the two-character prefix.
        const juce::File top = entry.startsWith("F/") ? folders.factoryFolder() : folders.userFolder();
        const juce::File target = top.getChildFile(entry.substring(2));
        if (entry.endsWith("/"))
            target.createDirectory();
        else
            TemporaryPresetFolders::write(target, "<Preset><ParameterSettings/></Preset>");
    }
}

TEST(PresetTree, ScansFoldersIntoRowsAndTreeInTheirOrder)
{
    struct Case
    {
        const char* name;
        std::initializer_list<const char*> entries;
        std::vector<std::string> rows;
        std::string tree;
    };
    // Rows and tree are ordered differently. Rows start with Reset, then take the factory files,
    // the files in factory subfolders, and the same for the user folder. The tree shows subfolders
    // before files and puts Reset last among the factory presets. In the second case A and b
    // therefore get rows 1 and 2 and Pads/x gets row 3, although Pads comes first in the tree.
    const Case cases[] = {
        {"both folders empty", {}, {"Reset"}, "[Factory presets[Reset#0] User presets[]]"},
        {"factory files and a subfolder, a user file",
         {"F/b.xml", "F/A.xml", "F/Pads/x.xml", "U/mine.xml"},
         {"Reset", "A", "b", "x", "mine"},
         "[Factory presets[Pads[x#3] A#1 b#2 Reset#0] User presets[mine#4]]"},
        {"extensions and names in mixed case, other files skipped",
         {"F/beta.XML", "F/Alpha.xml", "F/gamma.Xml", "F/notes.txt", "F/readme", "F/old.xml.bak",
          "F/.hidden.xml", "U/zeta.xml", "U/Alpha.xml"},
         {"Reset", ".hidden", "Alpha", "beta", "gamma", "Alpha", "zeta"},
         "[Factory presets[.hidden#1 Alpha#2 beta#3 gamma#4 Reset#0] User presets[Alpha#5 zeta#6]]"},
        {"subfolders sorted ignoring case, empty ones kept, deeper ones not visited",
         {"F/Pads/p.xml", "F/bass/b.xml", "F/Empty/", "F/Pads/Deep/deep.xml", "F/Sub.set/s.xml",
          "U/leads/l.xml", "U/Leads2/", "U/top.xml"},
         {"Reset", "b", "p", "s", "top", "l"},
         "[Factory presets[bass[b#1] Empty[] Pads[p#2] Sub[s#3] Reset#0] User presets[leads[l#5] Leads2[] "
         "top#4]]"},
        {"characters, not numbers, decide the order",
         {"U/Preset 2.xml", "U/Preset 10.xml", "U/preset 1.xml"},
         {"Reset", "preset 1", "Preset 10", "Preset 2"},
         "[Factory presets[Reset#0] User presets[preset 1#1 Preset 10#2 Preset 2#3]]"},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets fresh folders, so files of one case cannot show up in the next.
        const TemporaryPresetFolders folders;
        createEntries(folders, c.entries);

        PresetTestProduct product;
        EXPECT_EQ(rowNames(product), c.rows);
        EXPECT_EQ(describe(product.getPresetTree()), c.tree);
        EXPECT_EQ(product.getCurrentPresetIndex(), 0);
        EXPECT_EQ(product.getCurrentPresetName(), "Reset");
        EXPECT_TRUE(folders.userFolder().isDirectory());
        EXPECT_EQ(product.getUserPresetFolder(), folders.userFolder());
    }
}

TEST(PresetTree, RowsCarryTheFilePathsAndTheResetPath)
{
    const TemporaryPresetFolders folders;
    createEntries(folders, {"F/Pads/x.xml", "U/mine.xml"});
    PresetTestProduct product;

    std::vector<velk::PresetSearchResult> results;
    // An empty search text matches every row, which makes the search a way to read the paths in
    // row order.
    product.findPresets("", results);
    // This has to be an ASSERT, because the lines below index into the results.
    ASSERT_EQ(results.size(), 3u);
    // The reset row has no file behind it and carries this marker in place of a path.
    EXPECT_EQ(results[0].path, "#RESET#");
    EXPECT_EQ(results[1].path, folders.factoryFolder().getChildFile("Pads/x.xml").getFullPathName());
    EXPECT_EQ(results[2].path, folders.userFolder().getChildFile("mine.xml").getFullPathName());
    EXPECT_EQ(results[2].name, "mine");
}

TEST(PresetTree, TranslatesFactoryNamesButNotUserNames)
{
    const TemporaryPresetFolders folders;
    // The same folder and file names exist on both sides, so the only difference in the result is
    // which side was translated.
    createEntries(folders, {"F/Pads/Warm.xml", "U/Pads/Warm.xml"});
    // The mappings are global to the process, and setCurrentMappings takes ownership of the new
    // object.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(
        "language: Test\n\"Factory presets\" = \"Werk\"\n\"User presets\" = \"Eigene\"\n\"Reset\" = \"Neu\"\n"
        "\"Pads\" = \"Flaechen\"\n\"Warm\" = \"Warmer Klang\"\n",
        false));
    PresetTestProduct product;
    // Removed straight after the scan so that later tests see untranslated names. The checks below
    // still expect the translations, so the names must have been translated when the product was
    // built.
    juce::LocalisedStrings::setCurrentMappings(nullptr);

    EXPECT_EQ(describe(product.getPresetTree()),
              "[Werk[Flaechen[Warmer Klang#1] Neu#0] Eigene[Pads[Warm#2]]]");
    EXPECT_EQ(product.getCurrentPresetName(), "Neu");
}

TEST(PresetTree, FindsPresetsByNameIgnoringCase)
{
    const TemporaryPresetFolders folders;
    createEntries(folders, {"F/Big PADS.xml", "F/Lead.xml", "U/pad two.xml"});
    PresetTestProduct product;

    struct Case
    {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {"Reset", "Big PADS", "Lead", "pad two"}},
        {"pad", {"Big PADS", "pad two"}},
        {"SET", {"Reset"}},
        {"nothing", {}},
    };
    // The vector starts with an entry that no search returns and is reused for every case, so a
    // search that appended instead of replacing would fail.
    std::vector<velk::PresetSearchResult> results{{"stale", "stale"}};
    for (const Case& c : cases)
    {
        product.findPresets(c.text, results);
        std::vector<std::string> names;
        for (const auto& result : results)
            names.push_back(result.name.toStdString());
        EXPECT_EQ(names, c.names) << c.text;
    }
}

TEST(PresetTree, RenamingARowLastsUntilTheNextScan)
{
    const TemporaryPresetFolders folders;
    createEntries(folders, {"U/one.xml", "U/two.xml"});
    PresetTestProduct product;
    EventRecorder recorder(product);

    // Row 2 is "two" and the last row; -1 and 3 lie just outside the list and must be ignored.
    product.setPresetName(2, "Second");
    product.setPresetName(-1, "ignored");
    product.setPresetName(3, "ignored");
    EXPECT_EQ(rowNames(product), (std::vector<std::string>{"Reset", "one", "Second"}));
    EXPECT_EQ(product.getCurrentPresetName(), "Reset");

    // Row 0 is the current row, so its new name also becomes the current preset name, whereas
    // renaming row 2 left that name alone. Neither sends an event.
    product.setPresetName(0, "Start");
    EXPECT_EQ(product.getCurrentPresetName(), "Start");
    EXPECT_TRUE(recorder.events.empty());

    // The scan takes the row names from the files again, but the current preset name is kept apart
    // from the list and survives as "Start".
    product.rebuildPresetTree(nullptr);
    EXPECT_EQ(rowNames(product), (std::vector<std::string>{"Reset", "one", "two"}));
    EXPECT_EQ(product.getCurrentPresetName(), "Start");
}

TEST(PresetTree, NextAndPreviousWrapAround)
{
    const TemporaryPresetFolders folders;
    createEntries(folders, {"F/a.xml", "F/b.xml", "U/c.xml", "U/d.xml"});
    PresetTestProduct product;
    ASSERT_EQ(product.getNumPresets(), 5);

    // With five rows, going back from row 0 leads to row 4, and going forward from there returns
    // to row 0.
    product.loadPreviousPreset();
    EXPECT_EQ(product.getCurrentPresetIndex(), 4);
    product.loadNextPreset();
    EXPECT_EQ(product.getCurrentPresetIndex(), 0);
    product.loadNextPreset();
    EXPECT_EQ(product.getCurrentPresetIndex(), 1);
}

TEST(PresetTree, WithOnlyTheResetRowNextAndPreviousResetAgain)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    // The index is 0 before and after, so it cannot show that a load took place. Moving depth away
    // from its default of 20 makes the reset visible.
    product.setParameterValue(PresetTestProcessor::depth, 70.0f, nullptr, false);
    product.loadNextPreset();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::depth), 20.0f);
    product.setParameterValue(PresetTestProcessor::depth, 70.0f, nullptr, false);
    product.loadPreviousPreset();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::depth), 20.0f);
    EXPECT_EQ(product.getCurrentPresetIndex(), 0);
}

TEST(PresetTree, LoadingTheResetRowResetsAndNotifiesOnce)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    product.setValues({-12.0f, 2.0f, 0.0f, 0.0f, 1.0f, 55.0f});
    product.setCurrentPresetName("Edited");
    EventRecorder recorder(product);

    product.loadPreset(0);

    EXPECT_EQ(product.values(), product.defaults());
    EXPECT_EQ(product.getCurrentPresetName(), "Reset");
    // Events are compared by kind, which leaves the order between kinds open except that "loaded"
    // must come last.
    EXPECT_EQ(recorder.eventsOfKind("preset"), std::vector<std::string>{"preset Reset"});
    EXPECT_EQ(recorder.eventsOfKind("loaded"), std::vector<std::string>{"loaded"});
    EXPECT_EQ(recorder.events.back(), "loaded") << "the processor's listeners hear of the load last";
    EXPECT_EQ(recorder.eventsOfKind("begin"),
              (std::vector<std::string>{"begin 0", "begin 1", "begin 3", "begin 4", "begin 5"}));
}

TEST(PresetTree, AnIndexOutsideTheListIsRefused)
{
    const TemporaryPresetFolders folders;
    createEntries(folders, {"U/one.xml"});
    PresetTestProduct product;
    product.setValues({-12.0f, 2.0f, 0.0f, 0.0f, 1.0f, 55.0f});
    const std::vector<float> edited = product.values();
    EventRecorder recorder(product);

    // One file plus the reset row makes rows 0 and 1, so 2 is the first index past the end.
    for (const int index : {-1, 2, 3, 1000})
    {
        product.loadPreset(index);
        EXPECT_EQ(product.getCurrentPresetIndex(), 0) << index;
    }
    EXPECT_EQ(product.values(), edited);
    EXPECT_TRUE(recorder.events.empty());
    // This check works only because setValues leaves no undo step of its own; a step recorded by a
    // refused load would move the values away from the edited ones.
    product.undo();
    EXPECT_EQ(product.values(), edited) << "a refused load records no undo step";
}

TEST(PresetTree, ARowWhoseFileIsRefusedChangesNothing)
{
    const TemporaryPresetFolders folders;
    createEntries(folders, {"U/gone.xml"});
    // Without a ParameterSettings element the file is still listed by the scan but refused on
    // loading. It sorts before "gone", so it is row 1.
    TemporaryPresetFolders::write(folders.userFolder().getChildFile("broken.xml"), "<Preset/>");
    PresetTestProduct product;
    product.setValues({-12.0f, 2.0f, 0.0f, 0.0f, 1.0f, 55.0f});
    const std::vector<float> beforeReset = product.values();
    // This successful load records the one undo step that the end of the test returns through. The
    // edits after it make the current values differ from both the defaults and beforeReset.
    product.loadPreset(0);
    product.setValues({-6.0f, 3.0f, 0.0f, 1.0f, 0.0f, 10.0f});
    product.setCurrentPresetName("Edited");
    const std::vector<float> edited = product.values();
    EventRecorder recorder(product);

    // The row of a file that is refused, and the row of one that has gone since the scan.
    folders.userFolder().getChildFile("gone.xml").deleteFile();
    for (const int row : {1, 2})
    {
        SCOPED_TRACE(product.getPresetName(row));
        product.loadPreset(row);
        EXPECT_EQ(product.getCurrentPresetIndex(), 0) << "the host's current program stays";
        EXPECT_EQ(product.values(), edited);
        EXPECT_EQ(product.getCurrentPresetName(), "Edited");
        EXPECT_TRUE(recorder.events.empty());
    }
    // The refused loads recorded no undo step: undo goes back to before the reset.
    product.undo();
    EXPECT_EQ(product.values(), beforeReset);
}

TEST(PresetTree, TheCurrentIndexStaysInsideTheListAfterARescan)
{
    const TemporaryPresetFolders folders;
    createEntries(folders, {"U/one.xml", "U/two.xml", "U/three.xml"});
    PresetTestProduct product;
    // Sorted by name the rows are Reset, one, three, two, so row 3 is "two", the file deleted
    // below.
    product.loadPreset(3);
    ASSERT_EQ(product.getCurrentPresetIndex(), 3);
    const juce::String name = product.getCurrentPresetName();

    ASSERT_TRUE(folders.userFolder().getChildFile("two.xml").deleteFile());
    product.rebuildPresetTree(nullptr);
    EXPECT_EQ(product.getNumPresets(), 3);
    // Three rows remain, so index 3 is out of range and falls back to 0. The name stays, because
    // the loaded settings have not changed.
    EXPECT_EQ(product.getCurrentPresetIndex(), 0);
    EXPECT_EQ(product.getCurrentPresetName(), name);

    // Stepping continues from the corrected index 0, not from the old 3.
    product.loadNextPreset();
    EXPECT_EQ(product.getCurrentPresetIndex(), 1);
    product.rebuildPresetTree(nullptr);
    EXPECT_EQ(product.getCurrentPresetIndex(), 1) << "an index inside the list stays";
}

TEST(PresetTree, ListenersMayBeRemovedWhileTheyAreNotified)
{
    const TemporaryPresetFolders folders;
    PresetTestProduct product;

    struct Remover : ProcessorSettingsManager::Listener
    {
        void presetChanged(const juce::String&) override
        {
            ++calls;
            // The list may contain the listener being called. For listeners with an empty list the
            // loop does nothing, so their null manager is never used.
            for (Listener* listener : toRemove)
                manager->removeListener(listener);
        }
        ProcessorSettingsManager* manager = nullptr;
        std::vector<Listener*> toRemove;
        int calls = 0;
    };
    ProcessorSettingsManager& manager = product;
    Remover first;
    Remover second;
    Remover third;
    first.manager = &manager;
    // The first listener removes itself and the second during the first notification, while the
    // second is still waiting for its call.
    first.toRemove = {&first, &second};
    manager.addListener(&first);
    manager.addListener(&second);
    manager.addListener(&third);
    manager.addListener(&third);

    product.setCurrentPresetName("one");
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0) << "removed before its turn";
    EXPECT_EQ(third.calls, 2) << "added twice, called twice";

    product.setCurrentPresetName("two");
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(third.calls, 4);
    // One call removes both registrations of the third listener, as the unchanged count shows.
    // After it none of the three is registered, which matters because they are destroyed before
    // the product.
    manager.removeListener(&third);
    product.setCurrentPresetName("three");
    EXPECT_EQ(third.calls, 4);
}

} // namespace

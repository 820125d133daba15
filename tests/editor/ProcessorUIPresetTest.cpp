// The editor base's preset menu, import, export and preset file dialog, headless: the program keeps
// off every display (DisplayGuard), so the clipboard is out of reach (see PresetClipboardOnDesktopTest
// for it).

#include "editor/DarkTheme.h"
#include "editor/PresetFileDialog.h"
#include "editor/ProcessorUI.h"

#include "support/ComponentSnapshot.h"
#include "support/HeaderTestUI.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"
#include "support/ScopedDefaultLookAndFeel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{

using velk::audio::ProcessorUI;

const std::vector<float> edited{-12.0f, 2.0f, 0.0f, 0.0f, 3.0f, 55.0f};

/** The menu's entries, one text each: "header <text>", "<id> <text>" (with " (disabled)" for a
    disabled item), "separator", and "<text> [<entries>]" for a submenu. */
std::vector<std::string> describe(const juce::PopupMenu& menu)
{
    std::vector<std::string> entries;
    for (juce::PopupMenu::MenuItemIterator iterator(menu); iterator.next();)
    {
        const auto& item = iterator.getItem();
        std::string text = item.text.toStdString();
        if (item.isSectionHeader)
        {
            entries.push_back("header " + text);
        }
        else if (item.isSeparator)
        {
            entries.push_back("separator");
        }
        else if (item.subMenu != nullptr)
        {
            std::string inner;
            for (const auto& entry : describe(*item.subMenu))
                inner += (inner.empty() ? "" : ", ") + entry;
            entries.push_back(text + " [" + inner + "]");
        }
        else
        {
            entries.push_back(std::to_string(item.itemID) + " " + text +
                              (item.isEnabled ? "" : " (disabled)"));
        }
    }
    return entries;
}

/** A preset file of the test product with the given level (other values at their defaults). */
juce::File writePreset(const juce::File& file, float level)
{
    PresetTestProduct source;
    source.setParameterValue(PresetTestProcessor::level, level, nullptr, false);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(source.savePresetFile(file));
    return file;
}

/** Writes a file whose name is given as raw bytes (which may be no UTF-8). */
void writeRawNamedFile(const juce::File& folder, const std::string& name, const juce::String& text)
{
    std::ofstream(folder.getFullPathName().toStdString() + "/" + name) << text.toStdString();
}

/** The file of a path given as raw bytes, kept as they are (as the folder listing keeps them). */
juce::File rawFile(const std::string& path)
{
    return juce::File::createFileWithoutCheckingPath(juce::String(
        juce::CharPointer_UTF8(path.c_str()), juce::CharPointer_UTF8(path.c_str() + path.size())));
}

/** The level stored in a preset file given by the raw bytes of its path; NaN when it is none. */
float levelIn(const std::string& path)
{
    PresetTestProduct reader;
    return reader.loadPresetFile(rawFile(path), "x") ? reader.getParameterValue(PresetTestProcessor::level)
                                                     : std::numeric_limits<float>::quiet_NaN();
}

class ProcessorUIPresetTest : public ::testing::Test
{
protected:
    ProcessorUIPresetTest()
    {
        product.setValues(edited);
        product.setCurrentPresetName("Edited");
    }

    DarkTheme theme;
    const ScopedDefaultLookAndFeel defaultLook{theme};
    const TemporaryPresetFolders folders;
    PresetTestProduct product;
    HeaderTestUI editor{product};
};

TEST_F(ProcessorUIPresetTest, ThePresetMenuListsTheTreeThenImportAndExport)
{
    writePreset(folders.factoryFolder().getChildFile("b.xml"), -2.0f);
    writePreset(folders.factoryFolder().getChildFile("A.xml"), -1.0f);
    writePreset(folders.factoryFolder().getChildFile("Pads/x.xml"), -3.0f);
    writePreset(folders.userFolder().getChildFile("mine.xml"), -4.0f);

    ASSERT_TRUE(juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        << "the clipboard is reachable";
    // The menu rescans: presets written after the product was made are listed.
    editor.buildPresetMenu();
    EXPECT_EQ(describe(editor.getPresetMenu()),
              (std::vector<std::string>{
                  "header Factory presets", "Pads [8451 x]", "8449 A", "8450 b", "8448 Reset",
                  "header User presets", "8452 mine", "header Import & export",
                  "8208 Save user preset file...", "8209 Load user preset file...", "separator",
                  "8210 Copy to clipboard (disabled)", "8211 Paste from clipboard (disabled)"}));

    struct Case
    {
        int itemId;
        float level;
        juce::String name;
    };
    const Case cases[] = {
        {8451, -3.0f, "x"},    {8448, 0.0f, "Reset"},    {8452, -4.0f, "mine"},
        {0, -12.0f, "Edited"}, {8300, -12.0f, "Edited"}, {8460, -12.0f, "Edited"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.itemId);
        product.setValues(edited);
        product.setCurrentPresetName("Edited");
        editor.presetMenuItemChosen(c.itemId);
        EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), c.level);
        EXPECT_EQ(product.getCurrentPresetName(), c.name);
        EXPECT_EQ(editor.headerChild("currentPresetButton")->getButtonText(), c.name);
    }
}

TEST_F(ProcessorUIPresetTest, ExportWritesAnXmlFileNamedAfterThePreset)
{
    struct Case
    {
        const char* path; // below the user preset folder, or as it stands when absolute
        const char* written;
        const char* name;
    };
    const Case cases[] = {
        {"Warm", "Warm.xml", "Warm"},
        {"Warm.XML", "Warm.XML", "Warm"},
        {"Version 1.2", "Version 1.2.xml", "Version 1.2"},
        {"Missing folder/Warm", nullptr, "Edited"},
        {"relative/Warm", nullptr, "Edited"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        product.setCurrentPresetName("Edited");
        const juce::String path = juce::String(c.path).startsWith("relative")
                                      ? juce::String(c.path)
                                      : folders.userFolder().getChildFile(c.path).getFullPathName();
        editor.exportPreset(path);
        EXPECT_EQ(product.getCurrentPresetName(), c.name);
        if (c.written != nullptr)
        {
            const juce::File file = folders.userFolder().getChildFile(c.written);
            EXPECT_TRUE(file.existsAsFile());
            PresetTestProduct reader;
            EXPECT_TRUE(reader.loadPresetFile(file, {}));
            EXPECT_EQ(reader.values(), edited);
        }
    }
    EXPECT_EQ(folders.userFolder().findChildFiles(juce::File::findFiles, false).size(), 3);

    // Exported into the user folder, a preset is listed at once.
    const auto menu = describe(editor.getPresetMenu());
    EXPECT_NE(std::find(menu.begin(), menu.end(), "8449 Version 1.2"), menu.end());
    EXPECT_NE(std::find(menu.begin(), menu.end(), "8450 Warm"), menu.end());
}

TEST_F(ProcessorUIPresetTest, ImportAppliesOnlyPresetsOfThisProcessorAfterAnUndoStep)
{
    const juce::File folder = folders.root.getChildFile("elsewhere");
    const juce::String ownId = PresetTestProcessor::uid().toString();
    const auto document = [&](const juce::String& id, const juce::String& parameters)
    {
        return "<?xml version=\"1.0\"?>\n<Preset><ParameterSettings processor-id=\"" + id + "\">" +
               parameters + "</ParameterSettings><CustomData/></Preset>\n";
    };
    const juce::String level = "<Parameter id=\"0\" value=\"-6\"/>";

    struct Case
    {
        const char* name;
        juce::String fileName;
        juce::String text; // no file when empty
        bool applied;
    };
    const Case cases[] = {
        {"a preset of this processor", "Imported.xml", document(ownId, level), true},
        {"a preset without identifier", "Any.xml", document("", level), true},
        {"another processor's preset", "Foreign.xml", document("4e700d22-2228-41eb-aad016886af6025c", level),
         false},
        {"an unreadable identifier", "Broken id.xml", document("zz", level), false},
        {"no ParameterSettings", "Empty.xml", "<Preset><Other/></Preset>", false},
        {"malformed XML", "Malformed.xml", "<Preset><ParameterSettings>", false},
        {"a document type", "Entity.xml", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + document(ownId, level), false},
        {"a file above the size limit", "Huge.xml",
         document(ownId, level + "<!--" + juce::String::repeatedString("x", 1100000) + "-->"), false},
        {"a missing file", "Missing.xml", {}, false},
        {"a folder", "Folder.xml", {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A refused import must add no undo step.
        product.editAfterAnUndoStepOfDefaults(edited, "Edited");

        const juce::File file = folder.getChildFile(c.fileName);
        if (c.text.isNotEmpty())
            TemporaryPresetFolders::write(file, c.text);
        else if (c.fileName == "Folder.xml")
            file.createDirectory();
        editor.importPreset(file.getFullPathName());

        if (c.applied)
        {
            EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -6.0f);
            EXPECT_EQ(product.getCurrentPresetName(), file.getFileNameWithoutExtension());
            product.undo();
        }
        EXPECT_EQ(product.values(), edited);
        EXPECT_EQ(product.getCurrentPresetName(), "Edited");
        product.undo();
        EXPECT_EQ(product.values(), product.defaults()) << "the step before is the last one";
    }

    // A path that is not absolute is never read (the reset row of the search has one).
    product.setValues(edited);
    editor.importPreset("#RESET#");
    editor.importPreset("Imported.xml");
    EXPECT_EQ(product.values(), edited);
}

TEST_F(ProcessorUIPresetTest, TheFileDialogSavesIntoTheUserFolderAndAsksBeforeReplacing)
{
    editor.exportPreset({});
    PresetFileDialog* dialog = editor.getPresetFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getFolder(), folders.userFolder());
    EXPECT_EQ(dialog->getBounds(), juce::Rectangle<int>(0, 40, 720, 400));
    EXPECT_EQ(dialog->getNumEntries(), 0);

    dialog->getNameField().setText("First", true);
    dispatchPendingMessages();
    dialog->confirm();
    dispatchPendingMessages();
    EXPECT_EQ(editor.getPresetFileDialog(), nullptr) << "closed after the choice";
    EXPECT_TRUE(folders.userFolder().getChildFile("First.xml").existsAsFile());
    EXPECT_EQ(product.getCurrentPresetName(), "First");

    // The same name again: the dialog asks, and only a second confirmation replaces the file.
    product.setParameterValue(PresetTestProcessor::depth, 80.0f, nullptr, false);
    editor.exportPreset({});
    dialog = editor.getPresetFileDialog();
    ASSERT_EQ(dialog->getNumEntries(), 1);
    dialog->chooseEntry(0);
    EXPECT_EQ(dialog->getFileToReplace(), folders.userFolder().getChildFile("First.xml"));
    dispatchPendingMessages();
    EXPECT_NE(editor.getPresetFileDialog(), nullptr) << "still asking";
    renderSnapshot(editor, "preset-file-dialog-replace");
    dialog->confirm();
    dispatchPendingMessages();
    EXPECT_EQ(editor.getPresetFileDialog(), nullptr);
    PresetTestProduct reader;
    ASSERT_TRUE(reader.loadPresetFile(folders.userFolder().getChildFile("First.xml"), {}));
    EXPECT_EQ(reader.getParameterValue(PresetTestProcessor::depth), 80.0f);

    // Cancelled: nothing written, nothing named.
    product.setCurrentPresetName("Edited");
    editor.exportPreset({});
    editor.getPresetFileDialog()->getNameField().setText("Second", true);
    dispatchPendingMessages();
    editor.getPresetFileDialog()->cancel();
    dispatchPendingMessages();
    EXPECT_EQ(editor.getPresetFileDialog(), nullptr);
    EXPECT_FALSE(folders.userFolder().getChildFile("Second.xml").exists());
    EXPECT_EQ(product.getCurrentPresetName(), "Edited");
}

TEST_F(ProcessorUIPresetTest, TheFileDialogListsFoldersAndPresetsSafelyAndOpensOne)
{
    const juce::File user = folders.userFolder();
    writePreset(user.getChildFile("b.xml"), -2.0f);
    writePreset(user.getChildFile("A.xml"), -1.0f);
    writePreset(user.getChildFile("Pads/inner.xml"), -5.0f);
    TemporaryPresetFolders::write(user.getChildFile("notes.txt"), "not a preset");
    TemporaryPresetFolders::write(user.getChildFile(".hidden.xml"), "<Preset/>");
    // Names that are no UTF-8: Latin-1 is listed readably; overlong forms, which the framework's
    // own directory listing cannot hold, are left out.
    const juce::File latin = writePreset(folders.root.getChildFile("latin.xml"), -7.0f);
    writeRawNamedFile(user, "Caf\xe9.xml", latin.loadFileAsString());
    std::string overlong = "x";
    for (int i = 0; i < 40; ++i)
        overlong += "\xc0\xaf";
    writeRawNamedFile(user, overlong + ".xml", latin.loadFileAsString());

    editor.importPreset({});
    PresetFileDialog* dialog = editor.getPresetFileDialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<juce::String> names;
    for (int row = 0; row < dialog->getNumEntries(); ++row)
        names.push_back(dialog->getEntry(row).getFileName());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "Pads");
    EXPECT_EQ(names[1], "A.xml");
    EXPECT_EQ(names[2], "b.xml");
    renderSnapshot(editor, "preset-file-dialog-open");

    // Into a folder and up again; then a preset opens and is imported as a step that undo reverses.
    dialog->chooseEntry(0);
    EXPECT_EQ(dialog->getFolder(), user.getChildFile("Pads"));
    ASSERT_EQ(dialog->getNumEntries(), 1);
    dialog->setFolder(dialog->getFolder().getParentDirectory());
    dialog->chooseEntry(1);
    dispatchPendingMessages();
    EXPECT_EQ(editor.getPresetFileDialog(), nullptr);
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -1.0f);
    EXPECT_EQ(product.getCurrentPresetName(), "A");
    product.undo();
    EXPECT_EQ(product.values(), edited);

    // A file whose name is Latin-1 opens too, named readably.
    editor.importPreset({});
    editor.getPresetFileDialog()->chooseEntry(3);
    dispatchPendingMessages();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -7.0f);
    EXPECT_EQ(product.getCurrentPresetName(), juce::String::fromUTF8("Caf\xc3\xa9"));

    // A name typed in the field opens that file; one that names nothing keeps the dialog open.
    editor.importPreset({});
    dialog = editor.getPresetFileDialog();
    dialog->setFolder(user.getChildFile("Pads"));
    dialog->getNameField().setText("nothing.xml", true);
    dispatchPendingMessages();
    dialog->confirm();
    dispatchPendingMessages();
    ASSERT_EQ(editor.getPresetFileDialog(), dialog);
    dialog->getNameField().setText("inner.xml", true);
    dispatchPendingMessages();
    dialog->confirm();
    dispatchPendingMessages();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -5.0f);

    // An editor closed with the dialog open, and with its choice still waiting, is left cleanly.
    {
        auto closing = std::make_unique<HeaderTestUI>(product);
        closing->importPreset({});
        closing->getPresetFileDialog()->chooseEntry(2);
        closing.reset();
        dispatchPendingMessages();
    }
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -5.0f);
}

// A folder name in Latin-1 and a file name with a line break: the dialog shows them as the preset
// listing shows them (readable, on one line) and addresses the files they belong to.
TEST_F(ProcessorUIPresetTest, TheFileDialogShowsAndUsesNamesThatAreNoPlainText)
{
    const std::string user = folders.userFolder().getFullPathName().toStdString();
    const std::string latinFolder = user + "/Caf\xe9";
    ASSERT_EQ(::mkdir(latinFolder.c_str(), 0755), 0);
    const juce::String preset =
        writePreset(folders.root.getChildFile("preset.xml"), -7.0f).loadFileAsString();
    writeRawNamedFile(rawFile(latinFolder), "inside.xml", preset);
    writeRawNamedFile(folders.userFolder(), "two\nlines.xml", preset);

    // The listing's names.
    product.rebuildPresetTree(nullptr);
    std::vector<juce::String> listed;
    for (int row = 0; row < product.getNumPresets(); ++row)
        listed.push_back(product.getPresetName(row));
    EXPECT_EQ(listed, (std::vector<juce::String>{"Reset", "two\nlines", "inside"}));

    // A preset saved into the Latin-1 folder under a typed name, and an existing one replaced there.
    editor.exportPreset({});
    PresetFileDialog* dialog = editor.getPresetFileDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->getNumEntries(), 2);
    EXPECT_EQ(dialog->getEntry(0).getFullPathName().toStdString(), latinFolder);
    renderSnapshot(editor, "preset-file-dialog-odd-names");
    dialog->chooseEntry(0);
    EXPECT_EQ(dialog->getFolder().getFullPathName().toStdString(), latinFolder);
    ASSERT_EQ(dialog->getNumEntries(), 1);
    dialog->getNameField().setText("fresh", true);
    dispatchPendingMessages();
    dialog->confirm();
    dispatchPendingMessages();
    EXPECT_EQ(editor.getPresetFileDialog(), nullptr) << "saved and closed";
    EXPECT_EQ(levelIn(latinFolder + "/fresh.xml"), edited[0]);
    EXPECT_EQ(product.getCurrentPresetName(), "fresh");

    product.setParameterValue(PresetTestProcessor::level, -3.0f, nullptr, false);
    editor.exportPreset({});
    dialog = editor.getPresetFileDialog();
    dialog->setFolder(dialog->getEntry(0));
    ASSERT_EQ(dialog->getNumEntries(), 2);
    dialog->chooseEntry(1);
    EXPECT_EQ(dialog->getNameField().getText(), "inside.xml");
    EXPECT_EQ(dialog->getFileToReplace().getFullPathName().toStdString(), latinFolder + "/inside.xml");
    renderSnapshot(editor, "preset-file-dialog-latin-folder");
    dialog->confirm();
    dispatchPendingMessages();
    EXPECT_EQ(levelIn(latinFolder + "/inside.xml"), -3.0f);

    // The name with a line break shows on one line; replacing and opening reach its file.
    product.setParameterValue(PresetTestProcessor::level, -5.0f, nullptr, false);
    editor.exportPreset({});
    dialog = editor.getPresetFileDialog();
    dialog->chooseEntry(1);
    EXPECT_EQ(dialog->getNameField().getText(), juce::String::fromUTF8("two\xef\xbf\xbdlines.xml"));
    EXPECT_EQ(dialog->getFileToReplace().getFullPathName().toStdString(), user + "/two\nlines.xml");
    renderSnapshot(editor, "preset-file-dialog-line-break");
    dialog->confirm();
    dispatchPendingMessages();
    EXPECT_EQ(levelIn(user + "/two\nlines.xml"), -5.0f);
    EXPECT_EQ(folders.userFolder().findChildFiles(juce::File::findFiles, false).size(), 1);

    product.setParameterValue(PresetTestProcessor::level, 0.0f, nullptr, false);
    editor.importPreset({});
    editor.getPresetFileDialog()->chooseEntry(1);
    dispatchPendingMessages();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -5.0f);
}

TEST_F(ProcessorUIPresetTest, TheFileDialogConfirmsOnlyWithAName)
{
    writePreset(folders.userFolder().getChildFile("A.xml"), -1.0f);

    editor.exportPreset({});
    PresetFileDialog* dialog = editor.getPresetFileDialog();
    ASSERT_NE(dialog, nullptr);
    juce::TextButton& save = dialog->getConfirmButton();
    EXPECT_FALSE(save.isEnabled()) << "no name yet";
    dialog->getNameField().setText("   ", true);
    dispatchPendingMessages();
    EXPECT_FALSE(save.isEnabled()) << "blanks are no name";
    dialog->getNameField().setText("Mine", true);
    dispatchPendingMessages();
    EXPECT_TRUE(save.isEnabled());
    dialog->getNameField().setText({}, true);
    dispatchPendingMessages();
    EXPECT_FALSE(save.isEnabled());
    renderSnapshot(editor, "preset-file-dialog-save-without-name");
    dialog->confirm();
    dispatchPendingMessages();
    EXPECT_EQ(editor.getPresetFileDialog(), dialog) << "nothing to save";
    dialog->chooseEntry(0);
    EXPECT_TRUE(save.isEnabled()) << "a listed file, to replace";
    dialog->setFolder(folders.root);
    EXPECT_TRUE(save.isEnabled()) << "its name stays";
    dialog->cancel();
    dispatchPendingMessages();

    editor.importPreset({});
    dialog = editor.getPresetFileDialog();
    EXPECT_FALSE(dialog->getConfirmButton().isEnabled()) << "no file chosen yet";
    dialog->chooseEntry(0);
    dispatchPendingMessages();
    EXPECT_EQ(product.getParameterValue(PresetTestProcessor::level), -1.0f);
}

} // namespace

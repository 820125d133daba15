#pragma once

#include "editor/FocusKeepingTextEditor.h"
#include "editor/FocusOutlineListBox.h"
#include "editor/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's dialog for choosing a preset file to save or to load: a page over the editor that
    lists the current folder's subfolders and ".xml" files, with a way up, a file name field and
    the confirming and cancelling buttons. Saving adds ".xml" to a name without it and asks before
    it replaces a file; the confirming button is disabled while there is no name. Folders are
    listed with PresetLibrary::listFolder, never with the framework's directory iterator, which
    writes past its text for some file names. Names are shown and used as the preset listing shows
    and uses them: a name that is no UTF-8 reads as Utf8Text::decode reads it, while its file keeps
    its bytes (paths are taken apart and joined as bytes); a control character in a name (a line
    break) shows as U+FFFD, and a listed file chosen by its row is the file itself, whatever its name
    holds. The process's current folder and environment are never touched.

    Keys: Tab reaches only the controls that take keys, and each shows that it holds the focus: the
    list while it has rows (its outline; arrows choose a file), the name field when saving (it is
    read-only when opening, where it shows the chosen file), and the buttons while they are enabled.
    Escape cancels from any of them.

    The choice (a default juce::File when cancelled) reaches the callback asynchronously, after the
    call that made it, and never once the dialog is gone, so the callback may delete the dialog.
    Message thread only.
    @see ProcessorUI::exportPreset, ProcessorUI::importPreset */
class PresetFileDialog : public juce::Component, private juce::ListBoxModel
{
public:
    enum class Mode
    {
        open,
        save
    };

    using Callback = std::function<void(const juce::File& chosen)>;

    /** Lists startFolder (its nearest existing parent when it does not exist). */
    PresetFileDialog(Mode mode, const juce::String& title, const juce::File& startFolder, Callback callback);
    ~PresetFileDialog() override;

    /** Lists another folder; the selection and a question to replace are dropped. */
    void setFolder(const juce::File& folder);
    juce::File getFolder() const { return folder; }

    /** The listed entries: subfolders first, then the files, each group sorted by name. */
    int getNumEntries() const { return entries.size(); }
    juce::File getEntry(int row) const { return entries[row]; }

    /** Acts as a double click on a row: enters a folder, or chooses a file. */
    void chooseEntry(int row);

    /** The confirming button (or Return in the name field): enters a folder of that name, or
        chooses the file named in the field (in save mode after the question to replace); nothing
        without a name. */
    void confirm();

    /** The cancelling button (or Escape): the callback receives no file. */
    void cancel();

    /** Gives the keyboard focus to where the keys work first: the name field when saving, the list
        (whose arrow keys choose a file) when opening; with no rows to choose, the way up (Cancel at
        the top of the file system). */
    void grabFirstFocus();

    /** The file that saving would replace, while the dialog asks; a default juce::File otherwise. */
    juce::File getFileToReplace() const { return fileToReplace; }

    juce::TextEditor& getNameField() { return nameField; }
    juce::TextButton& getConfirmButton() { return confirmButton; }
    juce::ListBox& getList() { return list; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Escape cancels, wherever the focus is in the dialog. */
    bool keyPressed(const juce::KeyPress& key) override;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    /** A file row selected with the keys shows in the name field as a clicked one does. */
    void selectedRowsChanged(int lastRowSelected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int lastRowSelected) override;

    /** Shows a listed file's name in the name field and makes it the file to choose. */
    void selectEntry(const juce::File& entry);
    /** Enables the confirming button while there is a file or a name to confirm. */
    void updateConfirmButton();
    /** The selected listed file, else the file the name field names relative to the listed folder
        (with ".xml" added when saving). */
    juce::File fileOfName() const;
    void askToReplace(const juce::File& file);
    void finish(const juce::File& chosen);

    const Mode mode;
    Callback callback;
    juce::File folder;
    juce::Array<juce::File> entries;
    int folderCount = 0; // the subfolders lead the entries
    juce::File selectedFile;
    juce::File fileToReplace;
    bool finished = false;

    juce::Label titleLabel;
    IconButton upButton{"upButton"};
    juce::Label folderLabel;
    FocusOutlineListBox list;
    juce::Label nameLabel;
    FocusKeepingTextEditor nameField;
    juce::Label replaceLabel;
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetFileDialog)
};

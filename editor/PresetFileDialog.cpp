/*
 * Lets the user walk through folders and settle on one file, which goes to a callback once. The
 * current state is the listed folder, its entries, the file picked from a row and the file a
 * replace question is about; setFolder resets all of these together. A row click or selection
 * fills the name field and remembers the file itself, while typing drops that file so that the
 * text counts instead. The button, Return and a double click on a file meet in confirm, which
 * enters a folder, asks about replacing, or ends in finish. Cancelling goes straight to finish
 * with a default file.
 */
#include "editor/PresetFileDialog.h"

#include "editor/BaseTheme.h"
#include "editor/EmbeddedFonts.h"
#include "plugin/presets/PresetLibrary.h"
#include "plugin/state/Utf8Text.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{

constexpr int margin = 16;
constexpr int rowHeight = 24;
constexpr int buttonWidth = 88;
constexpr juce::juce_wchar levelUpGlyph = 0xf148;
constexpr juce::juce_wchar folderGlyph = 0xf07b;
constexpr juce::juce_wchar fileGlyph = 0xf0f6;

// Paths are taken apart and put together as bytes: a name in the listing may be no UTF-8 (a folder
// named in Latin-1), and the framework's text functions misread such bytes.

/** The bytes of a file's path, as the folder listing made it. */
std::string bytesOf(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** The file whose path is these bytes, kept as they are. */
juce::File fileOf(const std::string& bytes)
{
    // The end is given explicitly, and the path is not normalised or checked, so it stays byte for
    // byte what the callers built.
    const char* const start = bytes.c_str();
    return juce::File::createFileWithoutCheckingPath(
        juce::String(juce::CharPointer_UTF8(start), juce::CharPointer_UTF8(start + bytes.size())));
}

/** The folder that holds a file (the root for the root). */
juce::File parentOf(const juce::File& file)
{
    // "/a/b" gives "/a", "/a" gives "/", and "/" gives itself. A path without a slash, such as an
    // empty one, comes back unchanged. Callers rely on this: a file equal to its own parent is the
    // top, which ends the climb in the constructor and disables the way up.
    const std::string path = bytesOf(file);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return file;
    return fileOf(slash == 0 ? std::string("/") : path.substr(0, slash));
}

/** The file a typed name names in a folder: a name starting with '/' or '~' stands for itself;
    "." and ".." parts move within the folder's path. */
juce::File fileNamed(const juce::File& folder, const juce::String& name)
{
    if (name.startsWithChar('/') || name.startsWithChar('~'))
        return juce::File(name);
    juce::File file = folder;
    // From "/a/b", the name "../c//d" goes to "/a", then "/a/c", skips the empty part between the
    // slashes, and ends at "/a/c/d". The parts are resolved as text, so none of them has to exist.
    for (const juce::String& part : juce::StringArray::fromTokens(name, "/", {}))
    {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
        {
            file = parentOf(file);
            continue;
        }
        std::string path = bytesOf(file);
        // The root ends in a slash already: "/" and "x" give "/x", not "//x".
        if (path.empty() || path.back() != '/')
            path += '/';
        file = fileOf(path + part.toStdString());
    }
    return file;
}

/** Text to show for bytes: read as the preset listing reads names (Utf8Text::decode), with every
    control character (a line break, say) shown as U+FFFD, so that the text stays on one line. */
juce::String displayText(const std::string& bytes)
{
    const juce::String decoded = velk::Utf8Text::decode(bytes.data(), bytes.size());
    juce::String text;
    text.preallocateBytes(decoded.getNumBytesAsUTF8());
    // Covers 0x00 to 0x1f and 0x7f to 0x9f. Each such character is replaced one for one, so a line
    // break in a name remains visible as a mark.
    for (const juce::juce_wchar c : decoded)
        text += c < 0x20 || (c >= 0x7f && c < 0xa0) ? static_cast<juce::juce_wchar>(0xfffd) : c;
    return text;
}

/** A file's name as the dialog shows it. */
juce::String displayName(const juce::File& file)
{
    return displayText(velk::PresetLibrary::fileNameBytes(file));
}

/** The visible entries of a listing, sorted by name ignoring case. */
juce::Array<juce::File> visibleSorted(juce::Array<juce::File> files, bool presetsOnly)
{
    files.removeIf(
        [presetsOnly](const juce::File& file)
        {
            // rfind with position 0 can match only at the start, so ".cache" is left out while
            // "a.b" stays. The test uses the name's bytes and needs no decoding.
            return velk::PresetLibrary::fileNameBytes(file).rfind('.', 0) == 0 ||
                   (presetsOnly && !velk::PresetLibrary::isPresetFile(file));
        });
    // The natural comparison takes runs of digits as numbers: "Pad 2" comes before "Pad 10". Names
    // are compared as they are shown, so the order fits what the user reads.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              { return displayName(a).compareNatural(displayName(b)) < 0; });
    return files;
}

} // namespace

PresetFileDialog::PresetFileDialog(Mode dialogMode, const juce::String& title, const juce::File& startFolder,
                                   Callback callbackToUse)
    : mode(dialogMode)
    , callback(std::move(callbackToUse))
{
    setName("presetFileDialog");
    // The page takes no focus itself, but keys its focused child leaves unused still climb to
    // keyPressed.
    setWantsKeyboardFocus(false);

    titleLabel.setText(title, juce::dontSendNotification);
    titleLabel.setFont(juce::Font(15.0f, juce::Font::bold));
    addAndMakeVisible(titleLabel);

    upButton.setIcon(EmbeddedFonts::iconGlyph(levelUpGlyph));
    upButton.setTooltip(TRANS("Go to the enclosing folder"));
    upButton.onClick = [this] { setFolder(parentOf(folder)); };
    addAndMakeVisible(upButton);

    folderLabel.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(folderLabel);

    list.setName("presetFileList");
    list.setModel(this);
    list.setRowHeight(rowHeight);
    addAndMakeVisible(list);

    nameLabel.setText(TRANS("File name:"), juce::dontSendNotification);
    nameLabel.setJustificationType(juce::Justification::centredRight);
    addAndMakeVisible(nameLabel);

    nameField.setName("fileNameField");
    nameField.setMultiLine(false);
    nameField.setReadOnly(mode == Mode::open);
    // Read-only, it would be a stop that takes no key and shows no focus.
    nameField.setWantsKeyboardFocus(mode == Mode::save);
    nameField.onReturnKey = [this] { confirm(); };
    nameField.onEscapeKey = [this] { cancel(); };
    nameField.onTextChange = [this]
    {
        // Typed text no longer stands for the row chosen before, and a question about the old name
        // is void. selectEntry sets the text without a notification, so it does not end up here
        // and lose its file.
        selectedFile = juce::File();
        askToReplace({});
        updateConfirmButton();
    };
    addAndMakeVisible(nameField);

    replaceLabel.setText(TRANS("A file of this name exists already. Click Replace to overwrite it."),
                         juce::dontSendNotification);
    // Added without being shown; askToReplace makes it visible.
    addChildComponent(replaceLabel);

    confirmButton.setName("confirmButton");
    confirmButton.setButtonText(mode == Mode::save ? TRANS("Save") : TRANS("Open"));
    confirmButton.onClick = [this] { confirm(); };
    addAndMakeVisible(confirmButton);

    cancelButton.setName("cancelButton");
    cancelButton.setButtonText(TRANS("Cancel"));
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible(cancelButton);

    juce::File start = startFolder;
    // With only "/a" existing, "/a/b/c" climbs to "/a/b" and then "/a". The last test stops the
    // loop at the root, which is its own parent.
    while (start != juce::File() && !start.isDirectory() && parentOf(start) != start)
        start = parentOf(start);
    // Comes last because it fills the list and labels and sets the state of the buttons prepared
    // above.
    setFolder(start);
}

PresetFileDialog::~PresetFileDialog()
{
    // Detaches the list, so that it cannot call this model while the members are being destroyed.
    list.setModel(nullptr);
}

void PresetFileDialog::setFolder(const juce::File& newFolder)
{
    folder = newFolder;
    entries = visibleSorted(velk::PresetLibrary::listFolder(folder, true), false);
    // Must be taken before the files are appended: rows below folderCount are folders, the rest
    // files. With 3 folders and 5 files, rows 0 to 2 are folders and 3 to 7 files.
    folderCount = entries.size();
    entries.addArray(visibleSorted(velk::PresetLibrary::listFolder(folder, false), true));
    folderLabel.setText(displayText(bytesOf(folder)), juce::dontSendNotification);
    // A list without rows takes no keys, and there is no way up from the top: neither is a stop then,
    // and the focus either held goes on to where the keys work first.
    const bool atTop = parentOf(folder) == folder;
    // Read before the two controls change below, since a control that is disabled may lose the
    // very focus this looks for.
    const bool focusGoes =
        (list.hasKeyboardFocus(true) && entries.isEmpty()) || (upButton.hasKeyboardFocus(true) && atTop);
    upButton.setEnabled(!atTop);
    list.setWantsKeyboardFocus(!entries.isEmpty());
    // The text in the name field stays, so a name typed or chosen earlier now counts as a typed
    // name in the new folder.
    selectedFile = juce::File();
    // Done before the list takes up the new rows; a row number kept from the old folder would mark
    // an unrelated entry.
    list.deselectAllRows();
    list.updateContent();
    list.scrollToEnsureRowIsOnscreen(0);
    askToReplace({});
    updateConfirmButton();
    if (focusGoes)
        grabFirstFocus();
}

void PresetFileDialog::chooseEntry(int row)
{
    // A row outside the listing gives a default file, so nothing happens for it.
    const juce::File entry = getEntry(row);
    if (entry == juce::File())
        return;
    if (entry.isDirectory())
    {
        setFolder(entry);
        return;
    }
    selectEntry(entry);
    confirm();
}

void PresetFileDialog::selectEntry(const juce::File& entry)
{
    // The false suppresses the change notification, whose handler would clear the selected file.
    nameField.setText(displayName(entry), false);
    askToReplace({});
    selectedFile = entry;
    updateConfirmButton();
}

void PresetFileDialog::updateConfirmButton()
{
    // Without a name the button would do nothing.
    confirmButton.setEnabled(selectedFile != juce::File() || nameField.getText().trim().isNotEmpty());
}

juce::File PresetFileDialog::fileOfName() const
{
    // A listed file stands for itself, also when its name has bytes the field cannot show.
    if (selectedFile != juce::File())
        return selectedFile;
    const juce::String name = nameField.getText().trim();
    if (name.isEmpty())
        return {};
    // In save mode "Bass" stays as it is when a folder of that name exists, so that confirm can
    // enter it; otherwise it becomes "Bass.xml".
    const juce::File file = fileNamed(folder, name);
    if (mode == Mode::save && !file.isDirectory())
        return velk::PresetLibrary::withPresetExtension(file);
    return file;
}

void PresetFileDialog::confirm()
{
    if (finished)
        return;
    const juce::File file = fileOfName();
    if (file == juce::File())
        return;
    if (file.isDirectory())
    {
        // The name has been used up by entering the folder; left in place, it would be looked up
        // again inside it. Clearing it before setFolder also lets the confirming button be updated
        // from the empty field.
        nameField.clear();
        setFolder(file);
        return;
    }

    if (mode == Mode::open)
    {
        // A name that matches no file leaves the dialog open and unchanged.
        if (file.existsAsFile())
            finish(file);
        return;
    }
    // Missing folders are not created: a name such as "new/Lead" does nothing until "new" exists.
    if (!parentOf(file).isDirectory())
        return;
    // Replacing takes two confirmations of the same file. For an existing "Lead.xml" the first
    // finds fileToReplace different and asks; the second finds it equal and goes on. Typing,
    // choosing a row or changing folder clears fileToReplace, so consent never carries over to
    // another file.
    if (file.exists() && file != fileToReplace)
    {
        askToReplace(file);
        return;
    }
    finish(file);
}

void PresetFileDialog::cancel()
{
    finish({});
}

void PresetFileDialog::grabFirstFocus()
{
    if (mode == Mode::save)
        nameField.grabKeyboardFocus();
    else if (list.getWantsKeyboardFocus())
        list.grabKeyboardFocus();
    else if (upButton.isEnabled())
        upButton.grabKeyboardFocus();
    else
        cancelButton.grabKeyboardFocus();
}

bool PresetFileDialog::keyPressed(const juce::KeyPress& key)
{
    // The comparison includes modifier keys, so Escape with Shift, say, is passed on.
    if (key != juce::KeyPress(juce::KeyPress::escapeKey))
        return false;
    cancel();
    return true;
}

void PresetFileDialog::askToReplace(const juce::File& file)
{
    // A default file withdraws the question, which also restores the button's usual text.
    fileToReplace = file;
    const bool asking = file != juce::File();
    // Looked up at each question because the look and feel can be inherited from a parent, which
    // the dialog lacks during construction. Without this colour the label keeps its own.
    if (asking && getLookAndFeel().isColourSpecified(BaseTheme::accentColourId))
        replaceLabel.setColour(juce::Label::textColourId, findColour(BaseTheme::accentColourId));
    replaceLabel.setVisible(asking);
    confirmButton.setButtonText(asking ? TRANS("Replace")
                                       : (mode == Mode::save ? TRANS("Save") : TRANS("Open")));
}

void PresetFileDialog::finish(const juce::File& chosen)
{
    if (finished)
        return;
    // Stays set for good: a second confirmation or a cancel arriving before the callback runs is
    // ignored, so one dialog gives at most one answer.
    finished = true;
    setVisible(false);
    // The dialog may be deleted before the message is delivered; the weak pointer is then null and
    // the callback is not called. The chosen file is captured by value for the same reason.
    juce::Component::SafePointer<PresetFileDialog> dialog(this);
    juce::MessageManager::callAsync(
        [dialog, chosen]
        {
            if (dialog != nullptr && dialog->callback)
            {
                const Callback call = dialog->callback; // the callback may delete the dialog
                call(chosen);
            }
        });
}

void PresetFileDialog::paint(juce::Graphics& g)
{
    BaseTheme::fillBackground(*this, g);
}

void PresetFileDialog::resized()
{
    auto area = getLocalBounds().reduced(margin);
    titleLabel.setBounds(area.removeFromTop(rowHeight));
    area.removeFromTop(8);

    auto folderRow = area.removeFromTop(rowHeight);
    upButton.setBounds(folderRow.removeFromLeft(rowHeight + 8));
    folderRow.removeFromLeft(4);
    folderLabel.setBounds(folderRow);
    area.removeFromTop(8);

    // Taken from the bottom, so the list gets whatever height remains. The fixed parts of this row
    // take 284 pixels and the margins 32: in a dialog 600 wide the name field is 284 wide.
    auto buttonRow = area.removeFromBottom(rowHeight);
    cancelButton.setBounds(buttonRow.removeFromRight(buttonWidth));
    buttonRow.removeFromRight(8);
    confirmButton.setBounds(buttonRow.removeFromRight(buttonWidth));
    buttonRow.removeFromRight(16);
    nameLabel.setBounds(buttonRow.removeFromLeft(80));
    buttonRow.removeFromLeft(4);
    nameField.setBounds(buttonRow);
    area.removeFromBottom(4);
    // This strip is reserved even while the label is hidden, so the list does not change size when
    // the question appears.
    replaceLabel.setBounds(area.removeFromBottom(rowHeight));
    area.removeFromBottom(4);
    list.setBounds(area);
}

int PresetFileDialog::getNumRows()
{
    return entries.size();
}

void PresetFileDialog::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll(findColour(BaseTheme::accentColourId));
    const juce::File entry = getEntry(row);
    if (entry == juce::File())
        return;

    // The position tells the kind, which spares a file system query for each painted row.
    const bool isFolder = row < folderCount;
    const auto textColour = selected ? juce::Colours::black : juce::Colours::white;
    g.setColour(selected ? textColour : (isFolder ? findColour(BaseTheme::accentColourId) : textColour));
    const float glyphHeight = static_cast<float>(height) * 0.6f;
    EmbeddedFonts::drawIconText(g, EmbeddedFonts::iconGlyph(isFolder ? folderGlyph : fileGlyph),
                                {6.0f, 0.0f, 20.0f, static_cast<float>(height)}, glyphHeight,
                                juce::Justification::centred, false);

    g.setColour(textColour);
    g.setFont(juce::Font(static_cast<float>(height) * 0.6f));
    // The text starts 6 pixels after the icon's box, which ends at 26, and stops 4 before the
    // right edge; max keeps the width from going negative in a narrow list.
    g.drawText(displayName(entry), 32, 0, std::max(0, width - 36), height, juce::Justification::centredLeft,
               true);
}

void PresetFileDialog::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    const juce::File entry = getEntry(row);
    // A folder is just highlighted by a single click; entering it takes a double click or Return.
    // A click on a row that is selected already does not change the selection, so this handler is
    // what brings its file back after the user has typed another name.
    if (entry.existsAsFile())
        selectEntry(entry);
}

void PresetFileDialog::selectedRowsChanged(int lastRowSelected)
{
    // Deselecting all rows reports -1, which gives a default file and leaves the name field alone.
    const juce::File entry = getEntry(lastRowSelected);
    if (entry.existsAsFile())
        selectEntry(entry);
}

void PresetFileDialog::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    chooseEntry(row);
}

void PresetFileDialog::returnKeyPressed(int lastRowSelected)
{
    chooseEntry(lastRowSelected);
}

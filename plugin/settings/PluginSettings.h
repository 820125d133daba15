#pragma once

#include "engine/core/UILanguage.h"
#include "engine/processors/BaseAudioProcessor.h"
#include "plugin/settings/SettingsFile.h"

#include <memory>

namespace velk
{

namespace audio
{
class ProcessorUI;
}

/** The per-user settings file as one plug-in instance (a processor wrapper) uses it: the file
    object, the editor's settings (size and options of its ProcessorUI), the processor settings that
    a preset manager lists, and what is stored when the instance closes.

    Threads: message thread.
    @see SettingsFile (the file), SettingsXml (the XML of stored settings), ProcessorWrapper */
class PluginSettings
{
public:
    /** Over a settings file object (SettingsFile::open); must not be null. */
    explicit PluginSettings(std::unique_ptr<SettingsFile> settingsFile);

    /** A new settings file object for a plug-in name and major version. Reads the disk. */
    static std::unique_ptr<SettingsFile> createFile(const juce::String& pluginName, int majorVersion);

    SettingsFile& getFile() { return *file; }

    /** The processor's name with blanks as "-", then "-Processor-Settings". */
    static juce::String getProcessorSettingsKey(const audio::BaseAudioProcessor& processor);

    /** The processor's name with blanks as "-", then "-Settings". */
    static juce::String getEditorSettingsKey(const audio::BaseAudioProcessor& processor);

    /** Stores the editor's settings (ProcessorUI::getSettingsKeys) as "UI-SETTINGS" under the editor
        settings key. Writes the file; a failure leaves it as it was. Throws nothing. */
    void saveEditorSettings(audio::ProcessorUI& editor, const audio::BaseAudioProcessor& processor);

    /** Applies the stored editor settings to the editor (with notification, so that it takes its
        stored size and options); settings that cannot be read leave the editor's defaults. Throws
        nothing. */
    void loadEditorSettings(audio::ProcessorUI& editor, const audio::BaseAudioProcessor& processor);

    /** Stores the settings that the preset manager lists, when the processor is one and lists any.
        Writes the file. */
    void saveProcessorSettings(audio::BaseAudioProcessor& processor);

    /** Applies the stored processor settings when the processor is a preset manager; settings that
        cannot be read leave the defaults. */
    void loadProcessorSettings(audio::BaseAudioProcessor& processor);

    /** Stores the interface language the user has just chosen (the application settings' one);
        a failure leaves the file as it was. Throws nothing. */
    void storeInterfaceLanguage();

    /** Stores a language the user chose (one other than startLanguage) and the processor settings;
        a failure leaves the file as it was. Throws nothing. */
    void storeOnClose(audio::BaseAudioProcessor& processor, editing::UILanguage startLanguage);

private:
    std::unique_ptr<SettingsFile> file;
};

} // namespace velk

#include "plugin/host/SharedEditorTheme.h"

#include "editor/DarkTheme.h"

#include <memory>
#include <mutex>

namespace velk
{

namespace
{

/** Deletes the theme; first the framework stops using it as its default look-and-feel, and forgets
    the typefaces that the theme chose for fonts. */
void releaseTheme(std::unique_ptr<DarkTheme>& theme)
{
    if (theme == nullptr)
        return;
    // Without a message manager no window exists, so nothing uses the theme as its default.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        auto& desktop = juce::Desktop::getInstance();
        if (&desktop.getDefaultLookAndFeel() == theme.get())
        {
            desktop.setDefaultLookAndFeel(nullptr);
            juce::Typeface::clearTypefaceCache();
        }
    }
    theme.reset();
}

struct SharedState
{
    ~SharedState() { releaseTheme(theme); }

    std::mutex mutex;
    int liveCount = 0;
    std::unique_ptr<DarkTheme> theme;
};

SharedState& sharedState()
{
    static SharedState state;
    return state;
}

} // namespace

SharedEditorTheme::Reference::Reference()
{
    SharedState& state = sharedState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.theme == nullptr)
        state.theme = std::make_unique<DarkTheme>();
    ++state.liveCount;
}

SharedEditorTheme::Reference::~Reference()
{
    SharedState& state = sharedState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (--state.liveCount == 0)
        releaseTheme(state.theme);
}

int SharedEditorTheme::getLiveCount()
{
    SharedState& state = sharedState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.liveCount;
}

DarkTheme* SharedEditorTheme::getTheme()
{
    SharedState& state = sharedState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.theme.get();
}

void SharedEditorTheme::makeDefault()
{
    DarkTheme* const theme = getTheme();
    if (theme == nullptr)
        return;
    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() != theme)
    {
        desktop.setDefaultLookAndFeel(theme);
        // Fonts resolved before keep their faces otherwise.
        juce::Typeface::clearTypefaceCache();
    }
}

} // namespace velk

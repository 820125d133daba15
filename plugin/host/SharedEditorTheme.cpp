#include "plugin/host/SharedEditorTheme.h"

#include "editor/DarkTheme.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace velk
{

namespace
{

struct SharedState
{
    std::mutex mutex;
    int liveCount = 0;
    std::unique_ptr<DarkTheme> theme;
    /** While it lives, JUCE's desktop exists, which an editor made the theme the default of. */
    std::atomic<juce::DeletedAtShutdown*> desktopWatch{nullptr};
};

/** Never destroyed: a process may exit while instances live (the module is never unloaded before),
    and by then the framework's own static objects, which releasing the theme touches, may be gone.
    The operating system takes back what is left. */
SharedState& sharedState()
{
    static SharedState* const state = new SharedState;
    return *state;
}

/** Made when the theme becomes the desktop's default, so after the desktop; JUCE deletes both at its
    shutdown, this one first. */
class DesktopShutdownWatch : public juce::DeletedAtShutdown
{
public:
    ~DesktopShutdownWatch() override { sharedState().desktopWatch = nullptr; }
};

/** Deletes the theme; first the framework stops using it as its default look-and-feel, and forgets
    the typefaces that the theme chose for fonts. Only an editor makes the theme the default, and
    only then is JUCE's desktop asked: making one here would start the desktop's processes and look
    for a display in a host that never opened an editor. */
void releaseTheme(SharedState& state)
{
    if (state.theme == nullptr)
        return;
    if (state.desktopWatch != nullptr)
    {
        auto& desktop = juce::Desktop::getInstance();
        if (&desktop.getDefaultLookAndFeel() == state.theme.get())
        {
            desktop.setDefaultLookAndFeel(nullptr);
            juce::Typeface::clearTypefaceCache();
        }
    }
    state.theme.reset();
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
        releaseTheme(state);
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
    if (sharedState().desktopWatch == nullptr)
        sharedState().desktopWatch = new DesktopShutdownWatch; // JUCE deletes it
}

} // namespace velk

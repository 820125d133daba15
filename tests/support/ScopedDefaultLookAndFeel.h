#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Makes a look-and-feel the process-wide default, as the plug-in's editor does, for one scope:
    fonts then resolve through its typeface lookup. Typefaces chosen before are forgotten on entry
    and on exit. */
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel(juce::LookAndFeel& lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedDefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    ScopedDefaultLookAndFeel(const ScopedDefaultLookAndFeel&) = delete;
    ScopedDefaultLookAndFeel& operator=(const ScopedDefaultLookAndFeel&) = delete;
};

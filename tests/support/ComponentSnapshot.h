#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Renders a component into an image (no display needed) and, for review by eye, writes it as
    "<name>.png" below the build folder's snapshots folder. Returns the rendered image. */
inline juce::Image renderSnapshot(juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
#ifdef CHORALIS_SNAPSHOT_DIR
    const juce::File folder(CHORALIS_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, stream);
#endif
    return image;
}

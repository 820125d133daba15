#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Writes an image, for review by eye, as "<name>.png" below the build folder's snapshots folder. */
inline void writeSnapshot(const juce::Image& image, const juce::String& name)
{
#ifdef CHORALIS_SNAPSHOT_DIR
    if (!image.isValid())
        return;
    const juce::File folder(CHORALIS_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (stream.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, stream);
#else
    juce::ignoreUnused(image, name);
#endif
}

/** Renders a component into an image (no display needed) and writes it as a snapshot. Returns the
    rendered image. */
inline juce::Image renderSnapshot(juce::Component& component, const juce::String& name)
{
    const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    writeSnapshot(image, name);
    return image;
}

/** Runs a drawing routine on a transparent image of the given size and writes it as a snapshot
    (for look-and-feel drawing that no component shows headless, such as a popup menu). */
inline juce::Image renderDrawing(int width, int height, const juce::String& name,
                                 const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        draw(g);
    }
    writeSnapshot(image, name);
    return image;
}

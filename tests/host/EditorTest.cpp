// The plug-in's editor as a host opens it: through JUCE's VST3 hosting, which asks the plug-in's
// edit controller for its view and wraps it in a window of its own. On a virtual display the view is
// shown in a window of the host and read back from the display server, as a user would see it.

#include "host/HostTest.h"
#include "support/ComponentSnapshot.h"
#include "support/DesktopWindows.h"
#include "support/MessageDispatch.h"
#include "support/PixelProbes.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{

class Editor : public HostTest
{
};

TEST_F(Editor, OpensAtItsFirstSizeAndClosesAgainAndAgainWhileAudioRuns)
{
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    ASSERT_TRUE(instance.hasEditor());
    plugin->prepare(48000.0, 512);
    juce::AudioBuffer<float> audio(2, 4800);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(channel, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));

    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), 720);
        EXPECT_EQ(editor->getHeight(), 440);
        plugin->process(audio, 512, false);
        instance.editorBeingDeleted(editor.get());
        editor.reset();
        plugin->process(audio, 512, false);
    }
    plugin.reset();
}

/** The pixels of a window as the display server shows them (children included), or an invalid
    image. */
juce::Image grabWindow(juce::Component& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto handle = reinterpret_cast<::Window>(window.getWindowHandle());
    const int width = window.getWidth();
    const int height = window.getHeight();
    juce::Image image;
    if (XImage* pixels = XGetImage(display, handle, 0, 0, static_cast<unsigned int>(width),
                                   static_cast<unsigned int>(height), AllPlanes, ZPixmap))
    {
        image = juce::Image(juce::Image::RGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const unsigned long pixel = XGetPixel(pixels, x, y);
                image.setPixelAt(x, y,
                                 juce::Colour(static_cast<juce::uint8>((pixel & pixels->red_mask) >> 16),
                                              static_cast<juce::uint8>((pixel & pixels->green_mask) >> 8),
                                              static_cast<juce::uint8>(pixel & pixels->blue_mask)));
            }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}

class EditorOnDesktop : public HostTest
{
};

TEST_F(EditorOnDesktop, ShowsTheProductEditorInTheHostsWindow)
{
    SKIP_WITHOUT_DISPLAY();
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    plugin->prepare(48000.0, 480);

    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(0);
    editor->setVisible(true);

    // The plug-in paints its view on the host's message thread (JUCE's hosting lends it its run
    // loop): run it, with audio going through the plug-in, until the view shows the header and the
    // meter's bars.
    juce::AudioBuffer<float> audio(2, 2400);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(channel, i, 0.5f * std::sin(0.0654f * static_cast<float>(i)));
    const auto isBar = [](juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 150; };
    juce::Image image;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        juce::AudioBuffer<float> block(audio);
        plugin->process(block, 480, false);
        dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dispatchPendingMessages();
        image = grabWindow(*editor);
        if (image.isValid() && image.getPixelAt(94, 20).getBrightness() > 0.8f &&
            countPixels(image, {200, 64, 24, 192}, isBar) > 400)
            break;
    }
    ASSERT_TRUE(image.isValid());
    writeSnapshot(image, "host-editor-720x440");
    EXPECT_EQ(image.getWidth(), 720);
    EXPECT_EQ(image.getHeight(), 440);
    EXPECT_GT(image.getPixelAt(94, 20).getBrightness(), 0.8f) << "the header's logo tab";
    EXPECT_GT(countPixels(image, {120, 8, 100, 24}, [](juce::Colour c) { return c.getBrightness() > 0.9f; }),
              100)
        << "the title";
    EXPECT_GT(countPixelsNear(image, {548, 56, 140, 20}, juce::Colour(0xffeeac18), 40), 400)
        << "the band switches that are on";
    EXPECT_GT(
        countPixels(image, {264, 76, 424, 160}, [](juce::Colour c) { return c.getBrightness() > 0.9f; }), 50)
        << "the equaliser's response";

    // Deleted on the desktop: JUCE's embedding removes its own windows before the window goes.
    instance.editorBeingDeleted(editor.get());
    editor.reset();
    plugin.reset();
}

} // namespace

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

/** Pixel probes for rendered snapshots: tests check colours at known points instead of comparing
    whole images, whose text differs between machines' font renderers. */

/** Whether two colours differ by at most the tolerance in each of alpha, red, green and blue. */
inline bool coloursNear(juce::Colour a, juce::Colour b, int tolerance)
{
    const auto near = [tolerance](juce::uint8 x, juce::uint8 y)
    { return std::abs(int(x) - int(y)) <= tolerance; };
    return near(a.getAlpha(), b.getAlpha()) && near(a.getRed(), b.getRed()) &&
           near(a.getGreen(), b.getGreen()) && near(a.getBlue(), b.getBlue());
}

/** Checks the pixel at (x, y) against a colour; use as EXPECT_TRUE(pixelNear(...)). */
inline ::testing::AssertionResult pixelNear(const juce::Image& image, int x, int y, juce::Colour expected,
                                            int tolerance = 2)
{
    if (!image.isValid() || x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the image";
    const auto actual = image.getPixelAt(x, y);
    if (coloursNear(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString(true) << ", expected "
           << expected.toDisplayString(true) << " ± " << tolerance;
}

/** The number of pixels in an area of the image that satisfy the predicate. */
inline int countPixels(const juce::Image& image, juce::Rectangle<int> area,
                       const std::function<bool(juce::Colour)>& predicate)
{
    int count = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate(image.getPixelAt(x, y)))
                ++count;
    return count;
}

/** The number of pixels in an area within the tolerance of a colour. */
inline int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                           int tolerance = 2)
{
    return countPixels(image, area, [&](juce::Colour c) { return coloursNear(c, colour, tolerance); });
}

/** The number of pixels in an area that differ between two images by more than the tolerance in a
    colour channel or alpha. */
inline int countChangedPixels(const juce::Image& image, const juce::Image& before, juce::Rectangle<int> area,
                              int tolerance = 24)
{
    int count = 0;
    area = area.getIntersection(image.getBounds()).getIntersection(before.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (!coloursNear(image.getPixelAt(x, y), before.getPixelAt(x, y), tolerance))
                ++count;
    return count;
}

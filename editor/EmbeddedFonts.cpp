/*
 * Loads the embedded typefaces once and hands them out for text and icons. FreeType first probes
 * the raw data, and only data that passes goes on to the framework; what fails becomes a null
 * typeface. The first request for a face builds a shared holder with all three, and later requests
 * read from it. The icon font and icon text helpers each handle a null icon typeface themselves.
 */
#include "editor/EmbeddedFonts.h"

#include "ChoralisResources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <limits>

namespace EmbeddedFonts
{

namespace
{

/** Whether FreeType reads the data as a font face with a character map. The framework's typeface
    dereferences a face that fails either, so such data never reaches it. */
bool isLoadableFace(const void* data, size_t size)
{
    // FreeType takes the size as a signed FT_Long, so a larger one would change its value in the
    // cast below.
    if (data == nullptr || size == 0 || size > static_cast<size_t>(std::numeric_limits<FT_Long>::max()))
        return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    const bool loadable = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data),
                                             static_cast<FT_Long>(size), 0, &face) == 0 &&
                          face != nullptr && face->num_charmaps > 0;
    // The face belongs to the library, so it is released first; the library is released on the
    // failing path too.
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return loadable;
}

} // namespace

juce::Typeface::Ptr loadTypeface(const void* data, size_t size)
{
    if (!isLoadableFace(data, size))
        return nullptr;
    auto typeface = juce::Typeface::createSystemTypefaceFor(data, size);
    // A typeface without a family name counts as not loaded, so callers have only null to test
    // for.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

namespace
{

/** The three faces, made together on first use and released when the framework shuts down, before
    static destruction (the framework's leak checks run then). */
class Faces : private juce::DeletedAtShutdown
{
public:
    Faces()
        : icon(loadTypeface(ChoralisResources::fontawesomewebfont_ttf,
                            static_cast<size_t>(ChoralisResources::fontawesomewebfont_ttfSize)))
        , regular(loadTypeface(ChoralisResources::RobotoRegular_ttf,
                               static_cast<size_t>(ChoralisResources::RobotoRegular_ttfSize)))
        , bold(loadTypeface(ChoralisResources::RobotoBold_ttf,
                            static_cast<size_t>(ChoralisResources::RobotoBold_ttfSize)))
    {
    }

    // Resets the singleton's pointer, which would otherwise still point at the deleted object.
    ~Faces() override { clearSingletonInstance(); }

    // Each face is null on its own if its data fails; the other two stay usable.
    const juce::Typeface::Ptr icon;
    const juce::Typeface::Ptr regular;
    const juce::Typeface::Ptr bold;

    JUCE_DECLARE_SINGLETON(Faces, false)
};

} // namespace

JUCE_IMPLEMENT_SINGLETON(Faces)

juce::Typeface::Ptr iconTypeface()
{
    return Faces::getInstance()->icon;
}

juce::Typeface::Ptr robotoRegular()
{
    return Faces::getInstance()->regular;
}

juce::Typeface::Ptr robotoBold()
{
    return Faces::getInstance()->bold;
}

juce::String iconGlyph(juce::juce_wchar codePoint)
{
    return juce::String::charToString(codePoint);
}

juce::Font iconFont(float height)
{
    if (const auto typeface = iconTypeface())
        return juce::Font(typeface).withHeight(height);
    return juce::Font(height);
}

void drawIconText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                  juce::Justification justification, bool useEllipsis)
{
    // Needed although iconFont has a fallback: the default font would draw private-use code points
    // as unrelated or missing glyphs.
    if (iconTypeface() == nullptr)
        return;
    g.setFont(iconFont(height));
    g.drawText(text, area, justification, useEllipsis);
}

} // namespace EmbeddedFonts

#include "engine/core/TranslationFunction.h"
#include "engine/core/TranslationFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Runs while this file's static objects are initialised, which the linker may order before the
// translation function's own file: the installed function must not be wiped by that file's
// initialisation afterwards. The identity keeps every other test's texts unchanged.
const bool installedDuringStaticInitialisation = []
{
    setTranslationFunction([](const std::string& text) { return text; });
    return static_cast<bool>(translationFunction);
}();

using TranslationFunctionTest = TranslationFixture;

TEST_F(TranslationFunctionTest, InstallationFromAStaticInitialiserSurvives)
{
    EXPECT_TRUE(installedDuringStaticInitialisation);
    EXPECT_TRUE(static_cast<bool>(translationFunction));
}

TEST_F(TranslationFunctionTest, TranslatesThroughTheInstalledFunctionOnly)
{
    setTranslationFunction(nullptr);
    EXPECT_FALSE(static_cast<bool>(translationFunction));
    EXPECT_EQ(translateText("Left"), "Left");
    EXPECT_EQ(translateText(""), "");

    installGerman();
    EXPECT_EQ(translateText("Left"), "Links");
    EXPECT_EQ(translateText("Right"), "Right");

    setTranslationFunction(TranslationFunction());
    EXPECT_EQ(translateText("Left"), "Left");
}

} // namespace

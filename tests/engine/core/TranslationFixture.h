#pragma once

#include "engine/core/TranslationFunction.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

/** For tests that install a translation: restores the empty translation after each test. */
class TranslationFixture : public ::testing::Test
{
protected:
    void TearDown() override { setTranslationFunction(nullptr); }

    /** Installs a German translation of a few engine texts; other texts pass unchanged. */
    static void installGerman()
    {
        setTranslationFunction(
            [](const std::string& text)
            {
                static const std::map<std::string, std::string> german{
                    {"Left", "Links"}, {"Off", "Aus"}, {"On", "Ein"}, {"Invalid", "Ungültig"}};
                const auto found = german.find(text);
                return found == german.end() ? text : found->second;
            });
    }
};

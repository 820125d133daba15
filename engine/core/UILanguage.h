#pragma once

#include <cstdint>

namespace velk::editing
{

/** The language of the user interface. The values are stored in the settings file. */
enum class UILanguage : int32_t
{
    English = 0,            // "en"
    German = 1,             // "de"
    French = 2,             // "fr"
    Spanish = 3,            // "es"
    Italian = 4,            // "it"
    ChineseSimplified = 5,  // "zh-hans"
    ChineseTraditional = 6, // "zh-hant"
    Japanese = 7            // "jp"
};

} // namespace velk::editing

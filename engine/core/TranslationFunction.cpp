#include "engine/core/TranslationFunction.h"

#include <utility>

// std::function has no constexpr constructor, so the global cannot be constant-initialised. It is
// given the earliest initialisation priority instead: it is constructed before, and destroyed after,
// every static object of default priority, whatever the order of translation units.
#if defined(_MSC_VER)
#pragma init_seg(lib)
TranslationFunction translationFunction;
#else
TranslationFunction translationFunction __attribute__((init_priority(101)));
#endif

void setTranslationFunction(TranslationFunction function)
{
    translationFunction = std::move(function);
}

std::string translateText(const std::string& text)
{
    return translationFunction ? translationFunction(text) : text;
}

#pragma once

#include <functional>
#include <string>

/** Translates an English UTF-8 text into the interface language (UTF-8). */
using TranslationFunction = std::function<std::string(const std::string&)>;

/** The process-wide translation; empty (texts pass unchanged) until the plug-in installs one. It is
    initialised before every ordinary static object of the module, so static initialisers may use
    it. Replaced only on the message thread while no other thread translates. */
extern TranslationFunction translationFunction;

/** Replaces translationFunction; an empty function switches translation off. */
void setTranslationFunction(TranslationFunction function);

/** translationFunction (text) when one is installed, else the text unchanged. */
std::string translateText(const std::string& text);

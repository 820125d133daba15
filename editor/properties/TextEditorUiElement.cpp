/*
 * Connects one property of a container to one control on screen. The constructor makes either a
 * combo box or a text field and fills it through refreshValue, while applyValue takes the
 * control's text back through parseValue. Both directions look up the value stored under the key
 * at that moment and let its type decide how text is written or read. A property must therefore be
 * stored already before the row can show or change it.
 */
#include "editor/properties/TextEditorUiElement.h"

#include "editor/FocusKeepingTextEditor.h"
#include "editor/properties/PropertyPageComponent.h"
#include "editor/properties/TextEditorRepresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace
{

/** The leading decimal integer of text after white space, with an optional sign, as the standard
    atoi reads it (0 without digits), but limited to the int range instead of overflowing. */
int readLeadingInt(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    // The limit for negative numbers is one larger, 2147483648, which only the 64-bit type can
    // hold before the sign is put back.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int>::min())
                                   : static_cast<int64_t>(std::numeric_limits<int>::max());
    int64_t magnitude = 0;
    // Limiting after each digit keeps the product far inside 64 bits however long the text is:
    // "99999999999" reaches 2147483647 at the tenth digit and stays there.
    for (; p.isDigit(); ++p)
        magnitude = std::min(limit, magnitude * 10 + static_cast<int64_t>(*p - '0'));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

/** Whether two values are the same: by their bytes, or by their text for juce::String values,
    which have no bytes. */
bool sameValue(const std::shared_ptr<Variant::BaseVariantImpl>& a,
               const std::shared_ptr<Variant::BaseVariantImpl>& b)
{
    // A juce::String never equals a value of another type. The byte comparison below dereferences
    // both pointers, so callers must pass non-null values.
    if (Variant::holds<juce::String>(a) || Variant::holds<juce::String>(b))
        return Variant::holds<juce::String>(a) && Variant::holds<juce::String>(b) &&
               Variant::get<juce::String>(a) == Variant::get<juce::String>(b);
    return a->toBytes() == b->toBytes();
}

template <typename T>
std::shared_ptr<Variant::BaseVariantImpl> makeValue(T value)
{
    return std::make_shared<Variant::VariantImpl<T>>(std::move(value));
}

} // namespace

TextEditorUiElement::TextEditorUiElement(PropertyPageComponent& owningPage, velk::PropertyContainer* edited,
                                         std::shared_ptr<velk::BasePropertyRepresentation> shown)
    : BasePropertyUiElement(owningPage, edited, std::move(shown))
{
    // A representation of another class leaves this null, and the row becomes a plain, writable
    // text field.
    const auto* text = dynamic_cast<const velk::TextEditorRepresentation*>(representation.get());
    if (text != nullptr && !text->suggestions.empty())
    {
        comboBox = std::make_unique<EditorComboBox>();
        comboBox->setEditableText(true);
        int id = 0;
        for (const std::string& suggestion : text->suggestions)
        {
            // Ids start at 1 because JUCE keeps 0 for "nothing selected". Skipped empty
            // suggestions still use up an id: "A", "", "C" get 1 and 3, so an id cannot be worked
            // out from an item's index.
            ++id;
            if (!suggestion.empty())
                comboBox->addItem(
                    juce::String::fromUTF8(suggestion.data(), static_cast<int>(suggestion.size())), id);
        }
    }
    else
    {
        textEditor = std::make_unique<FocusKeepingTextEditor>();
        textEditor->setReadOnly(text != nullptr && text->readOnly);
    }
    if (auto* keys = dynamic_cast<juce::KeyListener*>(&page))
        getEditorComponent()->addKeyListener(keys);
    // Needs the control made above. During construction this call runs this class's own version,
    // even if a subclass overrides it.
    refreshValue();
}

TextEditorUiElement::~TextEditorUiElement()
{
    // The page must still exist here. The control is destroyed only after this body, so it can
    // still be reached to take the listener off.
    if (auto* keys = dynamic_cast<juce::KeyListener*>(&page))
        getEditorComponent()->removeKeyListener(keys);
}

juce::Component* TextEditorUiElement::getEditorComponent()
{
    if (textEditor != nullptr)
        return textEditor.get();
    return comboBox.get();
}

juce::String TextEditorUiElement::formatValue() const
{
    if (container == nullptr)
        return {};
    const auto value = container->getProperty(propertyKey);
    if (Variant::holds<bool>(value))
        return Variant::get<bool>(value) ? TRANS("On") : TRANS("Off");
    if (Variant::holds<double>(value))
        return juce::String(Variant::get<double>(value));
    if (Variant::holds<float>(value))
        return juce::String(Variant::get<float>(value));
    if (Variant::holds<int>(value))
        return juce::String(Variant::get<int>(value));
    if (Variant::holds<juce::String>(value))
        return Variant::get<juce::String>(value);
    if (Variant::holds<std::string>(value))
    {
        const std::string& text = Variant::get<std::string>(value);
        return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    }
    return {};
}

std::shared_ptr<Variant::BaseVariantImpl> TextEditorUiElement::parseValue(const juce::String& text) const
{
    if (container == nullptr)
        return nullptr;
    const auto value = container->getProperty(propertyKey);
    // Any text other than the translated "On", even an empty one, becomes false.
    if (Variant::holds<bool>(value))
        return makeValue(text.equalsIgnoreCase(TRANS("On")));
    if (Variant::holds<double>(value) || Variant::holds<float>(value))
    {
        // Text without a number reads as 0 and is stored as such; only infinities and NaN are
        // refused.
        const double number = text.getDoubleValue();
        if (!std::isfinite(number))
            return nullptr;
        if (Variant::holds<double>(value))
            return makeValue(number);
        // A finite double can still be too large for a float, as 1e39 is, so the result is tested
        // again after narrowing.
        const auto narrowed = static_cast<float>(number);
        return std::isfinite(narrowed) ? makeValue(narrowed) : nullptr;
    }
    if (Variant::holds<int>(value))
        return makeValue(readLeadingInt(text));
    if (Variant::holds<juce::String>(value))
        return makeValue(text);
    if (Variant::holds<std::string>(value))
        return makeValue(text.toStdString());
    return nullptr;
}

void TextEditorUiElement::refreshValue()
{
    const juce::String text = formatValue();
    if (textEditor != nullptr)
    {
        textEditor->setText(text, true);
        return;
    }
    // Happens when every suggestion was an empty string.
    if (comboBox->getNumItems() == 0)
    {
        comboBox->setText(text, juce::sendNotificationAsync);
        return;
    }
    const auto stored = container != nullptr ? container->getProperty(propertyKey) : nullptr;
    if (stored != nullptr)
    {
        // Compares parsed values, not texts: for a stored int 5 the suggestion "5 ms" parses to 5
        // and is selected. The first match wins.
        for (int index = 0; index < comboBox->getNumItems(); ++index)
        {
            const auto parsed = parseValue(comboBox->getItemText(index));
            if (parsed != nullptr && sameValue(parsed, stored))
            {
                comboBox->setSelectedId(comboBox->getItemId(index), juce::sendNotificationAsync);
                return;
            }
        }
    }
    comboBox->setText(text, juce::sendNotificationAsync);
}

void TextEditorUiElement::applyValue()
{
    if (container == nullptr)
        return;
    const juce::String text = textEditor != nullptr ? textEditor->getText() : comboBox->getText();
    // Parsing by the stored type means that applying keeps the property's type. Text that gives
    // null leaves the stored value as it was.
    if (auto value = parseValue(text))
        container->setProperty(propertyKey, std::move(value), true);
}

/*
 * Checks the row descriptions on their own, without a page or controls: what they keep from their
 * factory arguments, and how choices translate between typed values in a container and plain int
 * option values. A choice reads the container through getSelectedIndex and builds a value to store
 * through makeValue, so the two directions have to agree on the same numbers.
 */
#include "editor/properties/ButtonRepresentation.h"
#include "editor/properties/HeaderRepresentation.h"
#include "editor/properties/MultipleChoiceRepresentation.h"
#include "editor/properties/TextEditorRepresentation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using velk::PropertyRepresentationType;
using velk::editing::UILanguage;

// Gives the values in list order, so a comparison checks the numbering and the order together.
std::vector<int> optionValues(const velk::MultipleChoiceBase& choice)
{
    std::vector<int> values;
    for (const auto& option : choice.options)
        values.push_back(option.value);
    return values;
}

TEST(PropertyRepresentation, EachKindReportsItsTypeKeyAndLabel)
{
    const auto header = velk::makeHeaderRepresentation("Section");
    const auto text = velk::makeTextEditorRepresentation(7, "Name", {"a", "", "c"});
    const auto choice = velk::makeBoolChoiceRepresentation(8, "Switch", {{"No", false}, {"Yes", true}});
    const velk::ButtonRepresentation button(9, "\xef\x80\x93", [] {});

    EXPECT_EQ(header->getType(), PropertyRepresentationType::Header);
    // A header belongs to no property, hence the key -1.
    EXPECT_EQ(header->propertyKey, -1);
    EXPECT_EQ(header->label, "Section");
    EXPECT_EQ(text->getType(), PropertyRepresentationType::TextEditor);
    EXPECT_EQ(text->propertyKey, 7);
    EXPECT_FALSE(text->readOnly);
    // The empty suggestion is kept in the list; removing it here would shift the positions of
    // those after it.
    EXPECT_EQ(text->suggestions, (velk::SuggestionList{"a", "", "c"}));
    EXPECT_EQ(choice->getType(), PropertyRepresentationType::MultipleChoice);
    EXPECT_EQ(button.getType(), PropertyRepresentationType::Button);
    EXPECT_EQ(button.label, "\xef\x80\x93");
}

TEST(PropertyRepresentation, BoolChoiceMapsOptionValuesAndReadsOnlyBools)
{
    velk::PropertyContainer container;
    const auto choice = velk::makeBoolChoiceRepresentation(1, "Show", {{"No", false}, {"Yes", true}});
    EXPECT_EQ(optionValues(*choice), (std::vector<int>{0, 1}));
    // A nonzero option value becomes true, not just 1.
    EXPECT_TRUE(Variant::get<bool>(choice->makeValue(5)));
    EXPECT_FALSE(Variant::get<bool>(choice->makeValue(0)));

    EXPECT_EQ(choice->getSelectedIndex(container), 0) << "missing key";
    // The int 1 would read as "Yes" if it were converted. The stored type must match, or the
    // choice falls back to 0.
    container.setInt(1, 1, false);
    EXPECT_EQ(choice->getSelectedIndex(container), 0) << "an int is no bool";
    container.setProperty(1, std::make_shared<Variant::VariantImpl<bool>>(true), false);
    EXPECT_EQ(choice->getSelectedIndex(container), 1);
}

// The codes 0, 1 and 7 are used in both directions, so Japanese stays 7 although it is third in
// the list. Despite its name, getSelectedIndex returns such an option value, not a position.
TEST(PropertyRepresentation, LanguageChoiceUsesTheLanguageCodesWhateverTheirPositions)
{
    velk::PropertyContainer container;
    const auto choice = velk::makeLanguageRepresentation(2, "Language",
                                                         {{"English", UILanguage::English},
                                                          {"German", UILanguage::German},
                                                          {"Japanese", UILanguage::Japanese}});
    EXPECT_EQ(optionValues(*choice), (std::vector<int>{0, 1, 7}));
    EXPECT_EQ(Variant::get<UILanguage>(choice->makeValue(7)), UILanguage::Japanese);

    container.setUILanguage(2, UILanguage::Japanese);
    EXPECT_EQ(choice->getSelectedIndex(container), 7);
    // Replaces the language under the same key with a string, so the result must drop from 7 back
    // to 0.
    container.setString(2, "de");
    EXPECT_EQ(choice->getSelectedIndex(container), 0) << "a text is no language";
}

} // namespace

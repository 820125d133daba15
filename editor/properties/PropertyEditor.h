#pragma once

#include "editor/properties/BasePropertyUiElement.h"
#include "editor/properties/PropertyPageComponent.h"
#include "editor/properties/PropertyRepresentationList.h"
#include "engine/core/PropertyContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

/** A page of labelled rows over one property container, one row per representation, with OK,
    Cancel and Apply (shown once a listener is added). Rows show the container's values and write
    them all back, with notification, only when the page is applied (OK, Return or Apply); Cancel
    and Escape close without writing. Embedded as the editor's preferences page, or shown as a
    modal settings window (showModal).

    Message thread only. The container (not owned) must outlive the page; listeners (not owned)
    too, or be removed first.
    @see BasePropertyUiElement (the rows), velk::BasePropertyRepresentation (what they show) */
class PropertyEditor : public PropertyPageComponent,
                       private juce::Button::Listener,
                       public juce::KeyListener,
                       private velk::PropertyContainer::Listener
{
public:
    /** How the page is shown and what closing it does. */
    enum DisplayMode : int32_t
    {
        /** Inside another component; closing hides it. Draws its background. */
        embeddedPage = 0,
        /** A modal desktop window (showModal); closing ends its modal state with 1 (OK, Return) or
            2 (Cancel, Escape, the close button). Draws its background. */
        modalWindow = 1,
        /** Bare rows: closing does nothing, no background, no room for the buttons in auto size. */
        barePage = 2
    };

    /** Hears when the page is applied and when a row is edited. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Every row has been written into container. */
        virtual void propertiesApplied(PropertyEditor& page, velk::PropertyContainer* container);

        /** A row was edited to value (differing from the stored one); nothing is stored yet. */
        virtual void editorNotification(PropertyEditor& page, int key,
                                        const std::shared_ptr<Variant::BaseVariantImpl>& value);
    };

    /** Result of a modal page closed by OK or Return, and by Cancel, Escape or the close button. */
    static constexpr int okResult = 1;
    static constexpr int cancelResult = 2;

    /** An empty page named title, 600 wide, sizing itself to its rows. container may be null. */
    PropertyEditor(const juce::String& title, velk::PropertyContainer* container, DisplayMode mode);
    ~PropertyEditor() override;

    /** Adds the row of a representation (nothing for an unknown type) and lays the page out. */
    void addProperty(std::shared_ptr<velk::BasePropertyRepresentation> representation);

    /** Adds the rows of every representation in order. */
    void addProperties(const velk::PropertyRepresentationList& representations);

    /** Removes every row and its controls. */
    void clearProperties();

    /** Stops sizing to the rows; the owner sizes the page. */
    void disableAutoSize();

    /** Appends a listener and shows the Apply button. */
    void addListener(Listener* listener);

    /** Places the rows top down (see the .cpp) and, in auto size, sizes the page to them. */
    void updateLayout();

    /** The rows in display order. */
    const std::list<std::shared_ptr<BasePropertyUiElement>>& getRows() const { return rows; }

    DisplayMode getDisplayMode() const { return displayMode; }

    void applyChanges() override;
    /** Closes without writing, as Cancel and Escape do. */
    void cancel();
    void notifyListeners(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value) override;

    /** Shows a modal settings window over container, titled title, centred on the screen at the
        size of its rows ("No properties to edit... :(" without any), with Apply when listener is not
        null. closed (result) runs on the message thread once the window has left its modal state:
        with okResult or cancelResult, or 0 when the window was deleted while open. The caller owns
        the window and may delete it from closed; deleting it earlier closes it. Needs a display. */
    static std::unique_ptr<PropertyEditor> showModal(const juce::String& title,
                                                     velk::PropertyContainer* container,
                                                     const velk::PropertyRepresentationList& representations,
                                                     Listener* listener, std::function<void(int)> closed);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void userTriedToCloseWindow() override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;

private:
    void buttonClicked(juce::Button* button) override;
    void propertyChanged(int key, const std::shared_ptr<Variant::BaseVariantImpl>& value) override;

    /** Hides the page, ends its modal state with result, or does nothing, by display mode. */
    void close(int result);

    velk::PropertyContainer* const container;
    std::list<std::shared_ptr<BasePropertyUiElement>> rows;
    std::list<Listener*> listeners;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::TextButton> applyButton;
    const DisplayMode displayMode;
    bool autoSize = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PropertyEditor)
};

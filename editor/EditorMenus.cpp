#include "editor/EditorMenus.h"

#include "editor/KeyboardFocusKeeper.h"

#include <algorithm>
#include <utility>

/** A menu shown and not yet closed, shared with the framework's callbacks for it. */
struct EditorMenus::OpenMenu
{
    /** The menu's window while the framework holds it. */
    juce::Component::SafePointer<juce::Component> window;
    /** Where the keyboard focus was when the menu opened. */
    juce::Component::SafePointer<juce::Component> focusBefore;
    /** Set when closeAll takes the menu: its callbacks then do nothing. */
    bool cancelled = false;
};

EditorMenus::EditorMenus(juce::Component& editorToServe)
    : editor(editorToServe)
{
}

EditorMenus::~EditorMenus()
{
    closeAll();
}

void EditorMenus::show(juce::PopupMenu menu, juce::Component& target, std::function<void(int itemId)> chosen)
{
    if (!editor.isShowing() || !target.isShowing())
        return;

    auto open = std::make_shared<OpenMenu>();
    open->focusBefore = KeyboardFocusKeeper::focusIn(*editor.getTopLevelComponent());
    const int modalBefore = juce::Component::getNumCurrentlyModalComponents();
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target),
                       [open, chosen = std::move(chosen)](int itemId)
                       {
                           if (!open->cancelled && chosen)
                               chosen(itemId);
                       });
    // The framework makes the menu's window modal at once; an empty menu makes none and never calls back.
    if (juce::Component::getNumCurrentlyModalComponents() > modalBefore)
        watch(*juce::Component::getCurrentlyModalComponent(), open);
}

void EditorMenus::watchOpenMenu()
{
    juce::Component* const window = juce::Component::getCurrentlyModalComponent();
    if (window == nullptr || !window->isOnDesktop() || !editor.isShowing())
        return;
    for (const auto& menu : menus)
        if (menu->window == window)
            return;
    auto open = std::make_shared<OpenMenu>();
    open->focusBefore = KeyboardFocusKeeper::focusIn(*editor.getTopLevelComponent());
    watch(*window, open);
}

void EditorMenus::watch(juce::Component& window, std::shared_ptr<OpenMenu> open)
{
    open->window = &window;
    menus.push_back(open);
    // Attached after the framework's own callbacks, so called before them, while the window is still
    // there: the framework's callback deletes it, and then calls the one that reports the choice.
    juce::ModalComponentManager::getInstance()->attachCallback(
        &window, juce::ModalCallbackFunction::create(
                     [this, open](int)
                     {
                         if (open->cancelled)
                             return;
                         menus.erase(std::remove(menus.begin(), menus.end(), open), menus.end());
                         restoreFocus(*open);
                         // Painted on a later message, once the window has gone.
                         if (editor.isShowing())
                             editor.getTopLevelComponent()->repaint();
                     }));
}

void EditorMenus::closeAll()
{
    std::vector<std::shared_ptr<OpenMenu>> closing;
    closing.swap(menus);
    for (const auto& menu : closing)
    {
        menu->cancelled = true;
        juce::Component* const window = menu->window.getComponent();
        if (window == nullptr)
            continue;
        // The menu's own Escape closes its submenus and ends its modal state; the framework deletes
        // it on a later message. Its window leaves the screen now, the display told at once.
        if (window->isVisible())
            window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        if (window->isCurrentlyModal(false))
            window->exitModalState(0);
        window->setVisible(false);
        if (window->isOnDesktop())
            window->removeFromDesktop();
    }
}

void EditorMenus::restoreFocus(const OpenMenu& menu)
{
    juce::ComponentPeer* const peer = editor.getPeer();
    if (peer == nullptr || !editor.isShowing())
        return;
    juce::Component* const window = menu.window.getComponent();
    juce::ComponentPeer* const menuPeer = window != nullptr ? window->getPeer() : nullptr;
    // A click outside the menu into another program's window has given that window the input focus.
    if (!peer->isFocused() && (menuPeer == nullptr || !menuPeer->isFocused()))
        return;
    peer->grabFocus();
    KeyboardFocusKeeper::restore(menu.focusBefore.getComponent(), editor);
}

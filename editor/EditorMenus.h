#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The popup menus of an editor (the preset menu, the header's main menu, a combo box's list): shows
    them below a control of the editor, keeps the keys and the picture right when they close, and
    closes them with the editor.

    Keys: a press on a menu item gives the menu's window the input focus (the framework focuses
    every window it reads a press for); when that window goes, the window manager gives the input
    focus to another window, the host's. Before the window goes, the editor's window takes the input
    focus back and the keyboard focus returns to where it was when the menu opened (as
    ModalWindowFocus does for alerts), unless another program's window has it by then (a click
    outside the menu into the host).

    Picture: once the window has gone, the editor's window repaints what the menu covered itself.
    The framework repaints it otherwise only for the display's exposures of the editor's window,
    which it handles when the host's event loop finds its connection readable; those that one of its
    own round trips read meanwhile (the wait when the menu's window is destroyed, a pointer query)
    wait in its queue until more of the display's events come.

    closeAll takes every menu shown from the screen at once, its submenus too, without a choice, also
    where no later message runs (a host that stops serving the plug-in's events once its last editor
    has closed); no choice is reported after it.

    Message thread only.
    @see ProcessorUI::showMenu, ModalWindowFocus */
class EditorMenus
{
public:
    /** editor: the component that owns the menus, whose window keeps the keys. */
    explicit EditorMenus(juce::Component& editor);
    /** Closes the menus still open (closeAll). */
    ~EditorMenus();

    EditorMenus(const EditorMenus&) = delete;
    EditorMenus& operator=(const EditorMenus&) = delete;

    /** Shows menu below target (a component of the editor); chosen receives the item chosen, 0 when
        the menu was dismissed, on a later message, and never after closeAll or once the editor is
        gone. Nothing while the editor or target is not on the screen (a click that reaches an editor
        after it left its window). */
    void show(juce::PopupMenu menu, juce::Component& target, std::function<void(int itemId)> chosen);

    /** Takes the menu a control of the editor has just opened itself (a combo box's list: the
        framework's modal component now) as one it showed, its choice left to that control. */
    void watchOpenMenu();

    /** Closes every menu shown that is still open (see the class comment). */
    void closeAll();

private:
    struct OpenMenu;

    /** Keeps the menu open in window (modal) until it closes or closeAll takes it. */
    void watch(juce::Component& window, std::shared_ptr<OpenMenu> open);

    /** Before the menu's window goes: the input focus and the keyboard focus back to the editor. */
    void restoreFocus(const OpenMenu& menu);

    juce::Component& editor;
    std::vector<std::shared_ptr<OpenMenu>> menus;
};

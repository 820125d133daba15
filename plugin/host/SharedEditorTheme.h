#pragma once

class DarkTheme;

namespace velk
{

/** The editor theme that every plug-in instance of the process shares, with the count of live
    processor wrappers that keeps it. The first reference creates the theme, the last one deletes it,
    after taking it back as the framework's default look-and-feel if it is that.

    The state is built on first use (no static initialisation order to rely on) and guarded by a
    mutex, although wrappers are created and destroyed on the message thread. Nothing of it runs at
    exit: a theme that instances still hold when the process exits is never released.
    @see DarkTheme */
class SharedEditorTheme
{
public:
    /** Holds one count of the shared theme while it lives. Construct it before anything else of
        the owning wrapper that may throw: a throwing constructor then releases the count again. */
    class Reference
    {
    public:
        Reference();
        ~Reference();
        Reference(const Reference&) = delete;
        Reference& operator=(const Reference&) = delete;
    };

    SharedEditorTheme() = delete;

    /** The number of live references (processor wrappers). */
    static int getLiveCount();

    /** The shared theme while a reference lives, else null. Message thread. */
    static DarkTheme* getTheme();

    /** Makes the shared theme, while a reference lives, the framework's default look-and-feel, and
        forgets the typefaces chosen for fonts before. Message thread. */
    static void makeDefault();
};

} // namespace velk

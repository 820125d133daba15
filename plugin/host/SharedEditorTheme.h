#pragma once

namespace velk
{

/** The editor theme that every plug-in instance of the process shares, with the count of live
    processor wrappers that keeps it. The first reference creates the theme, the last one releases
    it. The product's editor theme does not exist yet, so only the count is kept for now; the
    theme is made and released at the two marked places.

    The state is built on first use (no static initialisation order to rely on) and guarded by a
    mutex, although wrappers are created and destroyed on the message thread. */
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
};

} // namespace velk

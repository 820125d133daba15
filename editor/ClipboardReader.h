#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Reads the text that was copied to the desktop's clipboard: the X selection CLIPBOARD only, never
    the primary selection (text merely selected in some program), to which the framework's own
    clipboard read falls back when the clipboard is empty.

    The clipboard's owner may answer on this very thread: the framework's own window after a copy in
    this process, or the host's toolkit. So a read never blocks: it asks the owner over an X
    connection of the readers' own (opened at the first use and kept for the process) and collects
    the answer from a timer on the message thread, where the text reaches the callback, empty when
    the clipboard holds no text, holds more than maxBytes or its owner does not answer within a
    second. Each request has a window of its own for its answer, which no later request is given
    before that answer has come, so a read takes only the answer to its own request, never one that
    came too late for an earlier read. Windows are kept for the process; once a large number of
    requests (1024) all still wait for answers that never came, a new read is refused. Xlib is loaded
    at run time, as the framework loads it, so the plug-in needs no X library to load.

    Message thread only. Destroying the reader, or a read started by another reader, ends a read
    without calling back.
    @see ProcessorUI::pastePresetFromClipboard */
class ClipboardReader : private juce::Timer
{
public:
    using Callback = std::function<void(const juce::String& text)>;

    /** The most bytes of text a read takes. */
    static constexpr unsigned long maxBytes = 1ul << 20;

    ClipboardReader();
    ~ClipboardReader() override;

    /** Starts a read; one still running ends without calling back. The callback comes on a later
        message, never from inside this call. False, and no callback, when the display the framework
        uses cannot be reached or too many earlier requests still wait for their answers. */
    bool read(Callback callback);

    /** Whether a read is waiting for the clipboard's owner. */
    bool isReading() const;

    /** Whether some program holds the clipboard now (an empty clipboard has no owner). Asks the
        display synchronously; false when it cannot be reached. */
    static bool hasOwner();

private:
    struct Connection;

    void timerCallback() override;
    /** Ends the read with its text; answered is false when the owner did not answer in time. */
    void finish(const juce::String& text, bool answered);

    Connection* connection = nullptr; // the process's, kept

    Callback callback;
    juce::uint32 startTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClipboardReader)
};

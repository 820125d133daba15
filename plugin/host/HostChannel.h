#pragma once

namespace velk
{

/** How a processor wrapper's refresh talks to the host: the side of the layer over the framework's
    VST3 edit controller that the refresh runs with (CheckedVst3Controller). Parameters are named by
    their host index (the processor wrapper's parameter order), values are normalised.

    Threads: only on the host's thread, inside a refresh that HostLink runs.
    @see HostLink, ProcessorWrapper */
class HostChannel
{
public:
    virtual ~HostChannel() = default;

    /** Sets the edit controller's value and tells the host of it (a value edit without a gesture). */
    virtual void sendValue(int parameterIndex, float value) = 0;

    /** Moves the host's program selector to program; nothing when the selector shows it already.
        A program the user chose in the editor comes as a gesture on the program parameter, unless
        a host call into the plug-in runs; any other by a value edit alone. The values have reached
        the host by sendValue. */
    virtual void programChanged(int program, bool chosenByUser) = 0;
};

} // namespace velk

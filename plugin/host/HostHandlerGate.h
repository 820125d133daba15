#pragma once

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace velk
{

/** The host's component handler as the framework's edit controller sees it: what the controller
    tells the host on the host's thread reaches the host at once; what it tells the host from
    another thread (the framework's own message thread while the host shows no editor) waits for
    the host's next call into the controller layer, which delivers it with flush. Value edits and
    restart flags wait (the latest value per parameter, the flags joined); gestures, group edits and
    requests to open the editor from another thread are refused, as they cannot be made later.

    The host's thread is the one the controller layer names with setHostThread (the thread of the
    host's latest call into it). While a host call that hands the plug-in a state or a program runs
    on a thread (ScopedLoad), restart requests made on that thread wait as well: hosts may hold a
    lock during such a call that their restartComponent takes (Ardour 7.3 does).

    The calls into the host's handler are marked while they run (HostCallScope): the host may close
    the editor or let go of the plug-in from there, while the caller is still on the stack. The gate
    itself goes once no such call runs.

    Interfaces: IComponentHandler, and IComponentHandler2 when the host's handler has it; other
    interfaces are answered by the host's handler.

    Threads: any for the handler calls; setHostThread and flush on the host's thread. Reference
    counted; hold it in a Steinberg::IPtr.
    @see CheckedVst3Controller */
class HostHandlerGate : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2
{
public:
    /** A gate before handler, which must offer IComponentHandler (null otherwise). */
    static Steinberg::IPtr<HostHandlerGate> wrap(Steinberg::FUnknown* handler);

    HostHandlerGate(const HostHandlerGate&) = delete;
    HostHandlerGate& operator=(const HostHandlerGate&) = delete;

    /** Whether this gate stands before handler. */
    bool wraps(Steinberg::FUnknown* handler) const;

    /** The host's thread from now on (a HostLink::callingThread key). */
    void setHostThread(std::uintptr_t thread) { hostThread.store(thread); }

    /** Whether the calling thread is the host's. */
    bool onHostThread() const;

    /** Marks a host call that hands the plug-in a state or a program on the calling thread, for as
        long as the object lives; scopes nest. No allocation, no lock. */
    class ScopedLoad
    {
    public:
        ScopedLoad();
        ~ScopedLoad();
        ScopedLoad(const ScopedLoad&) = delete;
        ScopedLoad& operator=(const ScopedLoad&) = delete;

        /** Whether such a call runs on the calling thread. */
        static bool isActive();
    };

    /** On the host's thread: tells the host what waits; restarts keep waiting while a load runs on
        this thread (a host call re-entered from the host's handler during the load). */
    void flush();

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    // IComponentHandler2
    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

private:
    explicit HostHandlerGate(Steinberg::FUnknown* handler);
    virtual ~HostHandlerGate() = default;

    Steinberg::IPtr<Steinberg::FUnknown> identity;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> handler;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler2> handler2;
    std::atomic<std::uintptr_t> hostThread{0};
    std::atomic<Steinberg::int32> waitingFlags{0};
    /** 0 nothing waits, 1 dirty, 2 clean. */
    std::atomic<int> waitingDirty{0};
    std::mutex editsMutex;
    std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>> waitingEdits;
    std::atomic<Steinberg::uint32> references{1};
};

} // namespace velk

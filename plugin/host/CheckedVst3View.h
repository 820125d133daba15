#pragma once

#include "plugin/host/CheckedVst3Frame.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <atomic>

namespace velk
{

/** The editor's view as hosts see it: a thin layer over the framework's view that forwards every
    host call, marked as a host call (HostCallScope), and gives the framework's view a frame of its
    own (CheckedVst3Frame) in front of the host's.

    A host may close the view (removed, then release) from inside a call the plug-in makes to it,
    while the framework's or the editor's frames are still on the stack: a resize request of the
    framework's window, which the window's removal would delete under it, or an editor action that
    sends a gesture. So:
    - A removal that comes while a call between host and plug-in runs on the host's thread reaches
      the framework's view once the thread has left the outermost one; attached is refused until
      then.
    - The view goes once no such call runs. Until the framework's view goes, the framework keeps
      running its messages on the host's run loop: its own message thread, which takes over when the
      last view goes, does not run the editor's messages while the editor's frames are still on the
      host's thread.
    A view released while still attached is removed first: the framework keeps its frame's run loop
    until then.

    Interfaces: IPlugView, and IPlugViewContentScaleSupport where the framework's view has it; a
    query for any other interface is answered by the framework's view unless the answer is the
    framework's view itself.

    Threads: the host's UI thread, as the interfaces say. Reference counted.
    @see CheckedVst3Controller::createView, HostCallScope */
class CheckedVst3View : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport
{
public:
    /** A layer over inner, whose reference it takes over; null for null. */
    static Steinberg::IPlugView* wrap(Steinberg::IPlugView* inner);

    CheckedVst3View(const CheckedVst3View&) = delete;
    CheckedVst3View& operator=(const CheckedVst3View&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

private:
    explicit CheckedVst3View(Steinberg::IPlugView* inner);
    virtual ~CheckedVst3View();

    /** Removes the framework's view from its parent. */
    Steinberg::tresult removeInner();

    // Destroyed after the framework's view, which uses it until it goes.
    CheckedVst3Frame frame;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    Steinberg::IPtr<Steinberg::IPlugViewContentScaleSupport> scaleSupport;
    std::atomic<Steinberg::uint32> references{1};
    bool isAttached = false;
    bool removalWaits = false;
};

} // namespace velk

/*
 * Forwards a host's view calls to the framework's view with a HostCallScope open, so that a
 * removal or final release arriving during one of them can be recognised and put off. The
 * framework's view is given this object's own frame once, at construction, and later host frames
 * are stored behind it. Two flags carry the life cycle: isAttached tells the destructor whether a
 * removal is still owed, and removalWaits blocks attaching while a removal is queued.
 */
#include "plugin/host/CheckedVst3View.h"

#include "plugin/host/CheckedVst3Component.h"
#include "plugin/host/HostCallScope.h"

namespace velk
{

using namespace Steinberg;

IPlugView* CheckedVst3View::wrap(IPlugView* inner)
{
    if (inner == nullptr)
        return nullptr;
    // The count starts at 1, and that reference belongs to the caller.
    return new CheckedVst3View(inner);
}

CheckedVst3View::CheckedVst3View(IPlugView* inner)
    : frame(*this)
    , view(owned(inner))
    , scaleSupport(CheckedVst3Component::interfaceOf<IPlugViewContentScaleSupport>(
          inner, IPlugViewContentScaleSupport_iid))
{
    // The framework's view keeps this frame; the host's frame comes through setFrame.
    view->setFrame(&frame);
}

CheckedVst3View::~CheckedVst3View()
{
    // A queued removal holds a reference, so none can be pending here; this covers a host that
    // released the view without removing it.
    if (isAttached)
        removeInner();
    // Both references are dropped while frame still exists, since the framework's view may use it
    // until it goes.
    scaleSupport = nullptr;
    view = nullptr;
}

tresult PLUGIN_API CheckedVst3View::queryInterface(const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    const auto is = [interfaceId](const TUID other) { return FUnknownPrivate::iidEqual(interfaceId, other); };
    if (is(FUnknown_iid) || is(IPlugView_iid))
        *object = static_cast<IPlugView*>(this);
    else if (is(IPlugViewContentScaleSupport_iid) && scaleSupport != nullptr)
        *object = static_cast<IPlugViewContentScaleSupport*>(this);
    if (*object != nullptr)
    {
        addRef();
        return kResultOk;
    }
    // The braces list the framework's view under each interface pointer held here, which can
    // differ in address, so that an answer leading back to it can be told from another object.
    return CheckedVst3Component::queryUnwrapped(
        *view, interfaceId, object, {static_cast<FUnknown*>(view.get()), view.get(), scaleSupport.get()});
}

uint32 PLUGIN_API CheckedVst3View::addRef()
{
    return ++references;
}

uint32 PLUGIN_API CheckedVst3View::release()
{
    const uint32 remaining = --references;
    // The host may let go of the view from inside a call the plug-in made to it.
    if (remaining == 0)
        HostCallScope::deferUntilOutside(HostCallScope::Stage::view, [this] { delete this; });
    // The object may already be deleted here, so the result comes from the local copy.
    return remaining;
}

tresult PLUGIN_API CheckedVst3View::isPlatformTypeSupported(FIDString type)
{
    const HostCallScope call;
    return view->isPlatformTypeSupported(type);
}

tresult PLUGIN_API CheckedVst3View::attached(void* parent, FIDString type)
{
    const HostCallScope call;
    // The queued removal would otherwise take down the newly attached view.
    if (removalWaits)
        return kResultFalse;
    const tresult result = view->attached(parent, type);
    // A failed second attach does not undo the first: true stays true whatever result says.
    isAttached = isAttached || result == kResultOk;
    return result;
}

tresult PLUGIN_API CheckedVst3View::removed()
{
    // Tested before opening a scope here, which would itself count as active.
    if (!HostCallScope::isActive())
    {
        const HostCallScope call;
        return removeInner();
    }
    // The framework's window, or the editor, is still on the stack: it goes once they are done.
    if (!removalWaits)
    {
        removalWaits = true;
        // Keeps the view until the queued removal has run. If the host calls removed and then
        // release on its last reference, the count goes 1, 2, 1, and the release in the callback
        // brings it to 0. That release comes last because it may delete the object.
        addRef();
        HostCallScope::deferUntilOutside(HostCallScope::Stage::removal,
                                         [this]
                                         {
                                             removalWaits = false;
                                             removeInner();
                                             release();
                                         });
    }
    // The host gets its answer before the framework's view has been removed, so the result of the
    // later removal is dropped. A repeated call while one waits queues nothing more.
    return kResultOk;
}

tresult CheckedVst3View::removeInner()
{
    // Cleared before the call, so the destructor does not remove the view a second time.
    isAttached = false;
    return view->removed();
}

tresult PLUGIN_API CheckedVst3View::onWheel(float distance)
{
    const HostCallScope call;
    return view->onWheel(distance);
}

tresult PLUGIN_API CheckedVst3View::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    const HostCallScope call;
    return view->onKeyDown(key, keyCode, modifiers);
}

tresult PLUGIN_API CheckedVst3View::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    const HostCallScope call;
    return view->onKeyUp(key, keyCode, modifiers);
}

tresult PLUGIN_API CheckedVst3View::getSize(ViewRect* size)
{
    const HostCallScope call;
    return view->getSize(size);
}

tresult PLUGIN_API CheckedVst3View::onSize(ViewRect* newSize)
{
    const HostCallScope call;
    return view->onSize(newSize);
}

tresult PLUGIN_API CheckedVst3View::onFocus(TBool state)
{
    const HostCallScope call;
    return view->onFocus(state);
}

tresult PLUGIN_API CheckedVst3View::setFrame(IPlugFrame* hostFrame)
{
    const HostCallScope call;
    // The framework's view is not told: it keeps the frame it got in the constructor, which passes
    // requests to whichever host frame is current.
    frame.setHostFrame(hostFrame);
    return kResultTrue;
}

tresult PLUGIN_API CheckedVst3View::canResize()
{
    const HostCallScope call;
    return view->canResize();
}

tresult PLUGIN_API CheckedVst3View::checkSizeConstraint(ViewRect* rect)
{
    const HostCallScope call;
    return view->checkSizeConstraint(rect);
}

tresult PLUGIN_API CheckedVst3View::setContentScaleFactor(ScaleFactor factor)
{
    const HostCallScope call;
    // Relies on queryInterface, which offers this interface only when scaleSupport is set.
    return scaleSupport->setContentScaleFactor(factor);
}

} // namespace velk

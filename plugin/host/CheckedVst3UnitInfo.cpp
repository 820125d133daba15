/*
 * Answers unit and program list calls from one optional pointer, fixed at construction. With the
 * pointer set, calls are forwarded with their arguments and results as they are; without it,
 * counts are zero, the selected unit is the root, and the remaining calls report kNotImplemented.
 * Program data is refused in both cases.
 */
#include "plugin/host/CheckedVst3UnitInfo.h"

#include <utility>

namespace velk
{

using namespace Steinberg;
using namespace Steinberg::Vst;

CheckedVst3UnitInfo::CheckedVst3UnitInfo(IPtr<IUnitInfo> framework)
    : units(std::move(framework))
{
}

int32 PLUGIN_API CheckedVst3UnitInfo::getUnitCount()
{
    // A count of zero keeps a host that loops over the units from asking for any.
    return units != nullptr ? units->getUnitCount() : 0;
}

tresult PLUGIN_API CheckedVst3UnitInfo::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    // Without units, info is left as the caller passed it, so the result has to be checked before
    // reading it. The other calls with output parameters behave the same way.
    return units != nullptr ? units->getUnitInfo(unitIndex, info) : kNotImplemented;
}

int32 PLUGIN_API CheckedVst3UnitInfo::getProgramListCount()
{
    return units != nullptr ? units->getProgramListCount() : 0;
}

tresult PLUGIN_API CheckedVst3UnitInfo::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    return units != nullptr ? units->getProgramListInfo(listIndex, info) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3UnitInfo::getProgramName(ProgramListID listId, int32 programIndex,
                                                       String128 name)
{
    return units != nullptr ? units->getProgramName(listId, programIndex, name) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3UnitInfo::getProgramInfo(ProgramListID listId, int32 programIndex,
                                                       Steinberg::Vst::CString attributeId,
                                                       String128 attributeValue)
{
    return units != nullptr ? units->getProgramInfo(listId, programIndex, attributeId, attributeValue)
                            : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3UnitInfo::hasProgramPitchNames(ProgramListID listId, int32 programIndex)
{
    return units != nullptr ? units->hasProgramPitchNames(listId, programIndex) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3UnitInfo::getProgramPitchName(ProgramListID listId, int32 programIndex,
                                                            int16 midiPitch, String128 name)
{
    return units != nullptr ? units->getProgramPitchName(listId, programIndex, midiPitch, name)
                            : kNotImplemented;
}

UnitID PLUGIN_API CheckedVst3UnitInfo::getSelectedUnit()
{
    // The return value is an id with no room for an error code, so the root unit stands in for
    // having no units.
    return units != nullptr ? units->getSelectedUnit() : kRootUnitId;
}

tresult PLUGIN_API CheckedVst3UnitInfo::selectUnit(UnitID unitId)
{
    return units != nullptr ? units->selectUnit(unitId) : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3UnitInfo::getUnitByBus(MediaType type, BusDirection direction, int32 busIndex,
                                                     int32 channel, UnitID& unitId)
{
    return units != nullptr ? units->getUnitByBus(type, direction, busIndex, channel, unitId)
                            : kNotImplemented;
}

tresult PLUGIN_API CheckedVst3UnitInfo::setUnitProgramData(int32, int32, IBStream*)
{
    // Returned whether or not units is set, and before the stream is read.
    return kNotImplemented;
}

} // namespace velk

#pragma once

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace velk
{

/** The units and program lists of the checked component and edit controller: every call goes on to
    the framework's object unchanged, except program data, which would reach the framework's state
    reading unchecked and is refused (the plug-in offers none).

    It answers none of FUnknown itself; the class made from it does, and offers IUnitInfo only where
    the framework's object has it.

    Threads: as the framework's object.
    @see CheckedVst3Component, CheckedVst3Controller */
class CheckedVst3UnitInfo : public Steinberg::Vst::IUnitInfo
{
public:
    CheckedVst3UnitInfo(const CheckedVst3UnitInfo&) = delete;
    CheckedVst3UnitInfo& operator=(const CheckedVst3UnitInfo&) = delete;

    Steinberg::int32 PLUGIN_API getUnitCount() override;
    Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex,
                                              Steinberg::Vst::UnitInfo& info) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override;
    Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                     Steinberg::Vst::ProgramListInfo& info) override;
    Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId,
                                                 Steinberg::int32 programIndex,
                                                 Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId,
                                                 Steinberg::int32 programIndex,
                                                 Steinberg::Vst::CString attributeId,
                                                 Steinberg::Vst::String128 attributeValue) override;
    Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId,
                                                       Steinberg::int32 programIndex) override;
    Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId,
                                                      Steinberg::int32 programIndex,
                                                      Steinberg::int16 midiPitch,
                                                      Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
    Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type,
                                               Steinberg::Vst::BusDirection direction,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 listOrUnitId,
                                                     Steinberg::int32 programIndex,
                                                     Steinberg::IBStream* data) override;

protected:
    explicit CheckedVst3UnitInfo(Steinberg::IPtr<Steinberg::Vst::IUnitInfo> framework);
    ~CheckedVst3UnitInfo() = default;

    /** The framework's object's units; null when it has none. */
    const Steinberg::IPtr<Steinberg::Vst::IUnitInfo> units;
};

} // namespace velk

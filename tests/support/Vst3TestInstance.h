#pragma once

// A plug-in instance driven through its VST3 interfaces inside the test process, as a host drives the
// bundle: the module's factory, JUCE's VST3 wrapper, a component handler that records what the
// plug-in tells the host, and an audio thread with automation.

#include "plugin/host/HostLink.h"
#include "plugin/host/ProcessorWrapper.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vst3test
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using velk::HostLink;

/** One parameter's changes within a block. */
class ValueQueue : public IParamValueQueue
{
public:
    explicit ValueQueue(ParamID parameter = kNoParamId)
        : id(parameter)
    {
        points.reserve(16);
    }

    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[static_cast<size_t>(index)].first;
        value = points[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override
    {
        if (points.size() == points.capacity())
            return kResultFalse;
        index = getPointCount();
        points.emplace_back(sampleOffset, value);
        return kResultOk;
    }

private:
    ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

/** The parameter changes of one block, without allocation while blocks run. */
class ParameterChanges : public IParameterChanges
{
public:
    ParameterChanges() { queues.reserve(64); }

    void clear() { queues.clear(); }

    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].getParameterId() == id)
            {
                index = static_cast<int32>(i);
                return &queues[i];
            }
        if (queues.size() == queues.capacity())
            return nullptr;
        index = getParameterCount();
        queues.emplace_back(id);
        return &queues.back();
    }

private:
    std::vector<ValueQueue> queues;
};

/** The host's side of one instance: its component handler, which records what the plug-in tells
    the host and on which thread, and the values the host shows (what it heard by value edits and
    what it read from the edit controller when asked to read every value again). */
class RecordingHost : public IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid) ||
            FUnknownPrivate::iidEqual(interfaceId, IComponentHandler_iid))
        {
            *object = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit(ParamID) override
    {
        note();
        ++gestures;
        if (loading.load())
            ++gesturesWhileLoading;
        if (whenGestureBegins)
            whenGestureBegins();
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        note();
        ++edits;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            shown[id] = value;
        }
        if (whenEdited)
            whenEdited();
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID) override
    {
        note();
        ++gestureEnds;
        if (loading.load())
            ++gesturesWhileLoading;
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        note();
        ++restarts;
        // Ardour 7.3 holds a lock while it hands over a state or a program that its restartComponent
        // takes: it would wait for good.
        if (loading.load())
            ++restartsWhileLoading;
        else if ((flags & kParamValuesChanged) != 0)
            readAll();
        if (whenRestarted)
            whenRestarted();
        return kResultOk;
    }

    /** Reads every value from the edit controller, as hosts do when asked to. */
    void readAll()
    {
        std::vector<ParamID> all = ids;
        if (programId != kNoParamId)
            all.push_back(programId);
        for (const ParamID id : all)
        {
            const ParamValue value = controller->getParamNormalized(id);
            const std::lock_guard<std::mutex> lock(mutex);
            shown[id] = value;
        }
    }

    /** The host sets a value itself. */
    void show(ParamID id, ParamValue value)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        shown[id] = value;
    }

    ParamValue valueShown(ParamID id)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return shown[id];
    }

    void resetCounts()
    {
        gestures = 0;
        gestureEnds = 0;
        edits = 0;
        restarts = 0;
        restartsWhileLoading = 0;
        gesturesWhileLoading = 0;
        offThread = 0;
    }

    std::atomic<std::uintptr_t> hostThread{0};
    IEditController* controller = nullptr;
    /** What the host does on hearing of a value edit, after noting it: some hosts call the plug-in
        back from there. */
    std::function<void()> whenEdited;
    /** What the host does on hearing that a gesture begins, after noting it. */
    std::function<void()> whenGestureBegins;
    /** What the host does when asked to restart, after noting it. */
    std::function<void()> whenRestarted;
    std::vector<ParamID> ids;
    ParamID programId = kNoParamId;
    std::atomic<int> gestures{0};
    std::atomic<int> gestureEnds{0};
    std::atomic<int> edits{0};
    std::atomic<int> restarts{0};
    /** Whether the host is inside a call that hands the plug-in a state or a program. */
    std::atomic<bool> loading{false};
    std::atomic<int> restartsWhileLoading{0};
    /** Gesture starts and ends that came inside such a call. */
    std::atomic<int> gesturesWhileLoading{0};
    /** Calls that came from a thread that is not the host's. */
    std::atomic<int> offThread{0};

private:
    void note()
    {
        if (HostLink::callingThread() != hostThread.load())
            ++offThread;
    }

    std::mutex mutex;
    std::map<ParamID, ParamValue> shown;
};

/** Marks the host's calls that hand the plug-in a state or a program. */
class Loading
{
public:
    explicit Loading(RecordingHost& hostToMark)
        : host(hostToMark)
    {
        host.loading = true;
    }
    ~Loading() { host.loading = false; }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;

private:
    RecordingHost& host;
};

/** The parameters that the audio thread automates: DryLevel and StereoSpread. */
constexpr std::array<int, 2> automated = {1, 8};
constexpr int parameterCount = 31;

/** One instance as a host holds it: component, audio processor and edit controller from the
    module's factory, connected, set up and active, with an audio thread that processes blocks with
    automation while it runs. */
class Instance
{
public:
    explicit Instance(IPluginFactory& factory)
    {
        TUID componentClass{};
        for (int32 index = 0; index < factory.countClasses(); ++index)
        {
            PClassInfo info{};
            if (factory.getClassInfo(index, &info) == kResultOk &&
                std::string(info.category) == kVstAudioEffectClass)
                std::memcpy(componentClass, info.cid, sizeof(TUID));
        }
        component = create<IComponent>(factory, componentClass, IComponent_iid);
        if (component == nullptr || component->initialize(nullptr) != kResultOk)
            return;
        TUID controllerClass{};
        component->getControllerClassId(controllerClass);
        controller = create<IEditController>(factory, controllerClass, IEditController_iid);
        if (controller == nullptr || controller->initialize(nullptr) != kResultOk)
            return;
        audio = queried<IAudioProcessor>(component, IAudioProcessor_iid);
        componentConnection = queried<IConnectionPoint>(component, IConnectionPoint_iid);
        controllerConnection = queried<IConnectionPoint>(controller, IConnectionPoint_iid);
        componentConnection->connect(controllerConnection);
        controllerConnection->connect(componentConnection);

        for (int32 index = 0; index < controller->getParameterCount(); ++index)
        {
            ParameterInfo info{};
            controller->getParameterInfo(index, info);
            if ((info.flags & ParameterInfo::kIsProgramChange) != 0)
            {
                programId = info.id;
                programs = info.stepCount + 1;
            }
            else if (index < parameterCount)
                ids.push_back(info.id);
        }
        host.controller = controller;
        host.ids = ids;
        host.programId = programId;

        if (const auto link = queried<HostLink>(controller, velk::HostLink_iid))
            wrapper = dynamic_cast<velk::ProcessorWrapper*>(link->getOwner());

        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        audio->setupProcessing(setup);
        component->setActive(true);
        audio->setProcessing(true);
    }

    ~Instance() { destroy(); }

    /** Host: stops, disconnects, terminates and releases the plug-in, as a host that removes it;
        nothing of it may be used afterwards. */
    void destroy()
    {
        stopAudio();
        if (audio != nullptr)
            audio->setProcessing(false);
        if (component != nullptr)
            component->setActive(false);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect(controllerConnection);
            controllerConnection->disconnect(componentConnection);
        }
        if (controller != nullptr)
        {
            controller->setComponentHandler(nullptr);
            controller->terminate();
        }
        if (component != nullptr)
            component->terminate();
        wrapper = nullptr;
        host.controller = nullptr;
        componentConnection = nullptr;
        controllerConnection = nullptr;
        audio = nullptr;
        controller = nullptr;
        component = nullptr;
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool isComplete() const
    {
        return wrapper != nullptr && programId != kNoParamId && programs > 2 &&
               static_cast<int>(ids.size()) == parameterCount;
    }

    /** Host: hands the edit controller the component handler; the calling thread is the host's. */
    void connectHost()
    {
        host.hostThread = HostLink::callingThread();
        controller->setComponentHandler(&host);
        host.readAll();
    }

    /** Host: chooses a program through the program parameter, as hosts do. */
    void chooseProgram(int program)
    {
        const Loading scope(host);
        const ParamValue value = static_cast<ParamValue>(program) / (programs - 1);
        host.show(programId, value);
        controller->setParamNormalized(programId, value);
    }

    /** Host: saves the component's state and restores it through component and controller, as a
        host reopens a project. */
    void reopen()
    {
        const auto saved = velk::Vst3MemoryStream::create();
        if (component->getState(saved) != kResultOk)
            return;
        load(saved, nullptr);
    }

    /** Host: hands the plug-in a saved component state (and controller state, when there is one)
        as Ardour loads a user preset or a host a project. */
    void load(IBStream* componentState, IBStream* controllerState)
    {
        const Loading scope(host);
        componentState->seek(0, IBStream::kIBSeekSet, nullptr);
        component->setState(componentState);
        componentState->seek(0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState(componentState);
        if (controllerState != nullptr)
        {
            controllerState->seek(0, IBStream::kIBSeekSet, nullptr);
            controller->setState(controllerState);
        }
    }

    /** The program the host shows. */
    int programShown() { return static_cast<int>(std::lround(host.valueShown(programId) * (programs - 1))); }

    /** The edit controller's unit information. */
    IPtr<IUnitInfo> units() const { return queried<IUnitInfo>(controller, IUnitInfo_iid); }

    /** The plug-in's own value of a parameter (host index). */
    float pluginValue(int index) const { return wrapper->getParameters()[index]->getValue(); }

    /** The indices of the parameters whose value the host shows differently from the plug-in
        (automated ones left out: their latest value is the host's own). */
    std::vector<int> differences()
    {
        std::vector<int> result;
        for (int index = 0; index < parameterCount; ++index)
            if (std::find(automated.begin(), automated.end(), index) == automated.end() &&
                std::abs(host.valueShown(ids[static_cast<size_t>(index)]) - pluginValue(index)) > 1.0e-6)
                result.push_back(index);
        return result;
    }

    void startAudio()
    {
        running = true;
        audioThread = std::thread([this] { processWhileRunning(); });
    }

    void stopAudio()
    {
        running = false;
        if (audioThread.joinable())
            audioThread.join();
    }

    IPtr<IComponent> component;
    IPtr<IAudioProcessor> audio;
    IPtr<IEditController> controller;
    ParamID programId = kNoParamId;
    int32 programs = 0;
    std::vector<ParamID> ids;
    velk::ProcessorWrapper* wrapper = nullptr;
    RecordingHost host;

private:
    template <typename Interface>
    static IPtr<Interface> create(IPluginFactory& factory, const TUID classId, const TUID interfaceId)
    {
        void* object = nullptr;
        if (factory.createInstance(classId, interfaceId, &object) != kResultOk || object == nullptr)
            return {};
        return owned(static_cast<Interface*>(object));
    }

    template <typename Interface>
    static IPtr<Interface> queried(FUnknown* object, const TUID interfaceId)
    {
        void* found = nullptr;
        if (object == nullptr || object->queryInterface(interfaceId, &found) != kResultOk || found == nullptr)
            return {};
        return owned(static_cast<Interface*>(found));
    }

    void processWhileRunning()
    {
        std::array<std::array<float, 64>, 2> inputs{};
        std::array<std::array<float, 64>, 2> outputs{};
        std::array<Sample32*, 2> inputPointers{inputs[0].data(), inputs[1].data()};
        std::array<Sample32*, 2> outputPointers{outputs[0].data(), outputs[1].data()};
        AudioBusBuffers in{};
        in.numChannels = 2;
        in.channelBuffers32 = inputPointers.data();
        AudioBusBuffers out{};
        out.numChannels = 2;
        out.channelBuffers32 = outputPointers.data();
        ParameterChanges inputChanges;
        ParameterChanges outputChanges;
        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;

        for (int block = 0; running; ++block)
        {
            for (size_t i = 0; i < 64; ++i)
                inputs[0][i] = inputs[1][i] =
                    0.25f * std::sin(0.05f * static_cast<float>(block * 64 + static_cast<int>(i)));
            inputChanges.clear();
            outputChanges.clear();
            for (const int index : automated)
            {
                int32 queueIndex = 0;
                int32 pointIndex = 0;
                if (IParamValueQueue* queue =
                        inputChanges.addParameterData(ids[static_cast<size_t>(index)], queueIndex))
                    queue->addPoint(0, 0.5 + 0.4 * std::sin(0.01 * block), pointIndex);
            }
            audio->process(data);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    IPtr<IConnectionPoint> componentConnection;
    IPtr<IConnectionPoint> controllerConnection;
    std::atomic<bool> running{false};
    std::thread audioThread;
};

} // namespace vst3test

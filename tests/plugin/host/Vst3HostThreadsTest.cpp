// The plug-in driven through its VST3 interfaces inside the test process, as a host drives the
// bundle: the module's factory, JUCE's VST3 wrapper, its own message thread, a host thread that calls
// the edit controller and an audio thread per instance. The host's thread is either a thread of its
// own (as while the host shows no editor of the plug-in: JUCE 7.0.5's wrapper on Linux then runs
// its own message thread) or JUCE's message thread (as while the host shows the editor, whose run
// loop the wrapper then borrows). A host that shows the editor may also close it from inside a call
// that the editor's action made to it. Runs under ThreadSanitizer as well.

#include "displays/ChoralisUI.h"
#include "editor/ProcessorHeaderComponent.h"
#include "editor/ProcessorParameterSlider.h"
#include "plugin/host/HostLink.h"
#include "plugin/host/ProcessorEditorWrapper.h"
#include "plugin/host/ProcessorWrapper.h"
#include "plugin/host/Vst3MemoryStream.h"
#include "plugin/presets/PresetLibrary.h"
#include "plugin/presets/ProcessorSettingsManager.h"

#include "support/SyntheticMouse.h"
#include "support/Watchdog.h"
#include "support/WrapperTestSupport.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;
using velk::HostLink;

/** Where the host calls the edit controller from. */
enum class HostThread
{
    own,
    framework
};

const char* describe(HostThread thread)
{
    return thread == HostThread::own ? "the host on a thread of its own (no editor shown)"
                                     : "the host on the framework's message thread (editor shown)";
}

/** Runs work on the framework's message thread and waits for it. */
void onMessageThread(const std::function<void()>& work)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync(
        [&]
        {
            work();
            done.signal();
        });
    ASSERT_TRUE(done.wait(60000)) << "the framework's message thread did not run the work";
}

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

    ~Instance()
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

/** The module's factory as hosts get it, with what the plug-in needs around it: the product's
    factory presets installed in a temporary folder, an English locale environment. The framework
    lives as long as the plug-in's objects, as in a host: the test holds no framework objects of
    its own (its message manager refuses messages once the wrapper's message thread has stopped). */
class Vst3HostThreads : public ::testing::Test
{
protected:
    Vst3HostThreads()
        : wrapperType(juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        folders.installFactoryPresets();
        factory = owned(GetPluginFactory());
    }

    ~Vst3HostThreads() override
    {
        factory = nullptr;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapperType;
    }

    /** Runs a host call on the host's thread. */
    static void asHost(HostThread thread, const std::function<void()>& call)
    {
        if (thread == HostThread::own)
            call();
        else
            onMessageThread(call);
    }

    /** Runs body once with the host on a thread of its own and once on the framework's message
        thread, each time with a fresh instance that the host has connected to. */
    void withEachHostThread(const std::function<void(HostThread, Instance&)>& body)
    {
        ASSERT_NE(factory, nullptr);
        for (const HostThread thread : {HostThread::own, HostThread::framework})
        {
            SCOPED_TRACE(describe(thread));
            Instance instance(*factory);
            ASSERT_TRUE(instance.isComplete());
            asHost(thread, [&] { instance.connectHost(); });
            body(thread, instance);
        }
    }

    /** Gives the framework's message thread time to run what the plug-in posted to it. */
    static void letMessageThreadRun()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        onMessageThread([] {});
    }

    const WrapperFolders folders;
    const juce::AudioProcessor::WrapperType wrapperType;
    IPtr<IPluginFactory> factory;
};

TEST_F(Vst3HostThreads,
       AProgramTheHostChoosesReachesItOnItsThreadWithoutGesturesOrRestartsBeforeTheCallReturns)
{
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            for (const int program : {instance.programs - 1, 1, 0})
            {
                SCOPED_TRACE("program " + std::to_string(program));
                instance.host.resetCounts();
                asHost(thread, [&] { instance.chooseProgram(program); });
                // Ardour 7.3 holds a lock during the call that its restartComponent takes.
                EXPECT_EQ(instance.host.restarts.load(), 0);
                EXPECT_GT(instance.host.edits.load(), 0);
                EXPECT_TRUE(instance.differences().empty());
                const int edits = instance.host.edits.load();
                // Nothing more: not on the framework's message thread, not at the host's next call.
                letMessageThreadRun();
                asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });

                EXPECT_EQ(instance.host.gestures.load(), 0);
                EXPECT_EQ(instance.host.gestureEnds.load(), 0);
                EXPECT_EQ(instance.host.edits.load(), edits);
                EXPECT_EQ(instance.host.restarts.load(), 0);
                EXPECT_EQ(instance.host.offThread.load(), 0);
                EXPECT_TRUE(instance.differences().empty());
            }
        });
}

TEST_F(Vst3HostThreads, AStateTheHostHandsOverReachesItsControlsBeforeTheCallsReturnWithoutARestartInThem)
{
    // As Ardour 7.3 loads a user preset from its preset bar: component state, then the edit
    // controller's copy of it and the controller's own state, all while it holds a lock that its
    // restartComponent takes.
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            auto* manager =
                dynamic_cast<velk::ProcessorSettingsManager*>(instance.wrapper->getProcessor().get());
            ASSERT_NE(manager, nullptr);
            const auto preset = velk::Vst3MemoryStream::create();
            const auto controllerState = velk::Vst3MemoryStream::create();
            onMessageThread(
                [&]
                {
                    instance.wrapper->getProcessor()->setParameterValue(0, 2.0f, nullptr, true);
                    instance.wrapper->getProcessor()->setParameterValue(3, 2.5f, nullptr, true);
                    instance.wrapper->getProcessor()->setParameterValue(7, 123.0f, nullptr, true);
                });
            asHost(thread,
                   [&]
                   {
                       ASSERT_EQ(instance.component->getState(preset), kResultOk);
                       instance.controller->getState(controllerState);
                   });
            onMessageThread([&] { manager->loadPreset(0); });
            letMessageThreadRun();
            asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
            ASSERT_TRUE(instance.differences().empty());
            ASSERT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 0.0f);

            instance.host.resetCounts();
            asHost(thread, [&] { instance.load(preset, controllerState); });
            EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(0), 2.0f);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(3), 2.5f);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 123.0f);
            EXPECT_EQ(instance.differences(), std::vector<int>{});
            EXPECT_EQ(instance.host.gestures.load(), 0);

            // What the framework asked for meanwhile reaches the host at its next call, and changes
            // nothing it shows.
            letMessageThreadRun();
            asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
            EXPECT_EQ(instance.differences(), std::vector<int>{});
            EXPECT_EQ(instance.host.gestures.load(), 0);
            EXPECT_EQ(instance.host.offThread.load(), 0);
        });
}

TEST_F(Vst3HostThreads, AHostThatCallsBackFromAValueEditHearsOfNoRestartInsideALoad)
{
    // A host hands over two states or programs in a row, as it steps through presets: the restart the
    // framework asks for in the first waits for the host's next call. The values the second changes
    // reach the host as value edits inside the load; a host that calls the plug-in back from there
    // must not be told of the waiting restart before the load has returned.
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            auto* manager =
                dynamic_cast<velk::ProcessorSettingsManager*>(instance.wrapper->getProcessor().get());
            ASSERT_NE(manager, nullptr);
            const IPtr<IUnitInfo> units = instance.units();
            ASSERT_NE(units, nullptr);
            const auto defaults = velk::Vst3MemoryStream::create();
            const auto another = velk::Vst3MemoryStream::create();
            asHost(thread, [&] { ASSERT_EQ(instance.component->getState(defaults), kResultOk); });
            onMessageThread([&] { manager->loadPreset(5); });
            letMessageThreadRun();
            asHost(thread, [&] { ASSERT_EQ(instance.component->getState(another), kResultOk); });

            struct Callback
            {
                const char* name;
                std::function<void()> call;
            };
            const Callback callbacks[] = {
                {"reads the state back",
                 [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); }},
                {"selects a unit", [&] { units->selectUnit(kRootUnitId); }},
            };
            struct Load
            {
                const char* name;
                std::function<void()> load;
            };
            int nextProgram = 2;
            const Load loads[] = {
                {"a saved state", [&] { instance.load(defaults, nullptr); }},
                {"a program", [&] { instance.chooseProgram(nextProgram++); }},
            };
            for (const Callback& callback : callbacks)
                for (const Load& load : loads)
                {
                    SCOPED_TRACE(std::string(load.name) + " after a state, a host that " + callback.name);
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    instance.host.resetCounts();
                    asHost(thread, [&] { instance.load(another, nullptr); });
                    ASSERT_EQ(instance.host.restartsWhileLoading.load(), 0);
                    // A program the host chooses right after a state load is ignored.
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));

                    int callbacksMade = 0;
                    instance.host.whenEdited = [&]
                    {
                        ++callbacksMade;
                        callback.call();
                    };
                    asHost(thread, load.load);
                    instance.host.whenEdited = nullptr;
                    EXPECT_GT(callbacksMade, 0);
                    EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);

                    // What waits reaches the host at its next call.
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    EXPECT_GT(instance.host.restarts.load(), 0);
                    EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);
                    EXPECT_EQ(instance.differences(), std::vector<int>{});
                    EXPECT_EQ(instance.host.offThread.load(), 0);
                }
        });
}

TEST_F(Vst3HostThreads, AStateLoadAfterAProgramChangeTheHostMadeTooSoonTellsItOfTheProgramWithoutAGesture)
{
    // A program the host chooses right after a state load is ignored; the host's program parameter
    // then stands for a program the plug-in does not hold. The next state load must tell the host of
    // the plug-in's program as a value edit, not as a gesture of a user, inside the loading call.
    struct Case
    {
        const char* name;
        uint32_t programChangeAfter;
        bool loads;
    };
    const Case cases[] = {
        {"a program change 100 ms after a state load", 100, false},
        {"a program change 260 ms after a state load", 260, true},
    };
    for (const Case& c : cases)
        withEachHostThread(
            [&](HostThread thread, Instance& instance)
            {
                SCOPED_TRACE(c.name);
                // The plug-in's clock, which times program changes after a state load.
                const auto now = std::make_shared<std::atomic<uint32_t>>(10000u);
                instance.wrapper->setMillisecondClock([now] { return now->load(); });
                const auto saved = velk::Vst3MemoryStream::create();
                onMessageThread(
                    [&] { instance.wrapper->getProcessor()->setParameterValue(7, 123.0f, nullptr, true); });
                asHost(thread, [&] { ASSERT_EQ(instance.component->getState(saved), kResultOk); });

                for (int round = 0; round < 3; ++round)
                {
                    SCOPED_TRACE("round " + std::to_string(round));
                    const int program = 2 + round;
                    const int before = instance.wrapper->getCurrentProgram();
                    asHost(thread, [&] { instance.load(saved, nullptr); });
                    *now += c.programChangeAfter;
                    asHost(thread, [&] { instance.chooseProgram(program); });
                    // An ignored program change loads no preset.
                    EXPECT_EQ(instance.wrapper->getCurrentProgram(), c.loads ? program : before);
                    EXPECT_EQ(instance.wrapper->getProcessor()->getParameterValue(7) == 123.0f, !c.loads);
                    *now += 1000;

                    instance.host.resetCounts();
                    asHost(thread, [&] { instance.load(saved, nullptr); });
                    EXPECT_EQ(instance.host.gesturesWhileLoading.load(), 0);
                    EXPECT_EQ(instance.host.restartsWhileLoading.load(), 0);
                    EXPECT_EQ(instance.programShown(), instance.wrapper->getCurrentProgram());
                    EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 123.0f);

                    // Nothing more at the host's next call or on the framework's message thread.
                    letMessageThreadRun();
                    asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
                    EXPECT_EQ(instance.host.gestures.load(), 0);
                    EXPECT_EQ(instance.host.gestureEnds.load(), 0);
                    EXPECT_EQ(instance.host.offThread.load(), 0);
                    EXPECT_EQ(instance.programShown(), instance.wrapper->getCurrentProgram());
                    EXPECT_EQ(instance.differences(), std::vector<int>{});
                    *now += 1000;
                }
            });
}

TEST_F(Vst3HostThreads, APresetSavedAfterTheHostReadTheProgramsLoadsAsChosen)
{
    // The host's program parameter holds the programs there were when the instance was made; a user
    // preset saved later lies beyond it. Choosing that preset in the editor must load it, not the
    // program the parameter's last step stands for.
    withEachHostThread(
        [&](HostThread thread, Instance& instance)
        {
            auto* manager =
                dynamic_cast<velk::ProcessorSettingsManager*>(instance.wrapper->getProcessor().get());
            ASSERT_NE(manager, nullptr);

            onMessageThread(
                [&]
                {
                    instance.wrapper->getProcessor()->setParameterValue(7, 123.0f, nullptr, true);
                    const juce::File file =
                        folders.userRoot().getChildFile("Velk Digital/Choralis/Presets/Saved Later.xml");
                    ASSERT_TRUE(manager->savePresetFile(file));
                    manager->rebuildPresetTree(nullptr);
                    ASSERT_EQ(manager->getNumPresets(), instance.programs + 1);
                    instance.wrapper->getProcessor()->setParameterValue(7, 0.0f, nullptr, true);
                    manager->loadPreset(instance.programs); // as the preset menu does
                });
            letMessageThreadRun();
            asHost(thread, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
            letMessageThreadRun();

            EXPECT_EQ(manager->getCurrentPresetName(), "Saved Later");
            EXPECT_EQ(manager->getCurrentPresetIndex(), instance.programs);
            EXPECT_FLOAT_EQ(instance.wrapper->getProcessor()->getParameterValue(7), 123.0f);
            EXPECT_TRUE(instance.differences().empty());
            folders.userRoot().getChildFile("Velk Digital/Choralis/Presets/Saved Later.xml").deleteFile();
        });
}

TEST_F(Vst3HostThreads, InstancesWithAutomationProgramChangesEditorsAndRescansTalkToTheHostOnItsThreadOnly)
{
    ASSERT_NE(factory, nullptr);
    const Watchdog watchdog("the VST3 host threads test", std::chrono::seconds(280));
    for (const HostThread thread : {HostThread::own, HostThread::framework})
    {
        SCOPED_TRACE(describe(thread));
        std::vector<std::unique_ptr<Instance>> instances;
        for (int i = 0; i < 3; ++i)
        {
            instances.push_back(std::make_unique<Instance>(*factory));
            ASSERT_TRUE(instances.back()->isComplete());
            asHost(thread, [&] { instances.back()->connectHost(); });
            instances.back()->startAudio();
        }

        for (int round = 0; round < 12; ++round)
        {
            // What the editor does on the framework's message thread meanwhile: opens and closes,
            // rescans the presets when its menu opens, loads and undoes, and moves a knob.
            Instance& edited = *instances[static_cast<size_t>(round) % instances.size()];
            juce::WaitableEvent editorDone;
            juce::MessageManager::callAsync(
                [&edited, &editorDone, round]
                {
                    auto* manager =
                        dynamic_cast<velk::ProcessorSettingsManager*>(edited.wrapper->getProcessor().get());
                    if (round % 4 == 0)
                    {
                        std::unique_ptr<juce::AudioProcessorEditor> editor(
                            edited.wrapper->createEditorIfNeeded());
                        if (editor != nullptr)
                            edited.wrapper->editorBeingDeleted(editor.get());
                    }
                    manager->rebuildPresetTree(nullptr);
                    manager->loadPreset(1 + round % (manager->getNumPresets() - 1));
                    if (round % 3 == 0)
                        manager->undo();
                    edited.wrapper->getProcessor()->setParameterValueWithGesture(
                        7, 10.0f * static_cast<float>(round));
                    editorDone.signal();
                });

            // The host: program changes, value reads and reopening.
            for (auto& instance : instances)
                asHost(thread,
                       [&]
                       {
                           instance->chooseProgram(1 + (round * 5 + 3) % (instance->programs - 1));
                           for (const ParamID id : instance->ids)
                               (void)instance->controller->getParamNormalized(id);
                           if (round % 3 == 1)
                               instance->reopen();
                       });
            ASSERT_TRUE(editorDone.wait(60000));
        }

        for (auto& instance : instances)
            instance->stopAudio();
        letMessageThreadRun();
        for (auto& instance : instances)
        {
            asHost(thread, [&] { instance->controller->getState(velk::Vst3MemoryStream::create()); });
            EXPECT_EQ(instance->host.offThread.load(), 0);
            EXPECT_EQ(instance->host.restartsWhileLoading.load(), 0);
            EXPECT_EQ(instance->differences(), std::vector<int>{});
        }
        instances.clear();
    }
}

/** The component of that type below parent, at any depth, whose name is name (any name when empty). */
template <typename ComponentType>
ComponentType* findBelow(juce::Component& parent, const juce::String& name)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<ComponentType*>(child);
            typed != nullptr && (name.isEmpty() || child->getName() == name))
            return typed;
        if (auto* below = findBelow<ComponentType>(*child, name))
            return below;
    }
    return nullptr;
}

/** As findBelow; throws when there is none. */
template <typename ComponentType>
ComponentType& named(juce::Component& parent, const juce::String& name)
{
    if (auto* found = findBelow<ComponentType>(parent, name))
        return *found;
    throw std::runtime_error("no component named " + name.toStdString());
}

/** A press and release in the middle of a component, as the framework delivers them to it. */
void clickOn(juce::Component& component)
{
    SyntheticMouse(component).click(component.getLocalBounds().getCentre().toFloat());
}

/** A press in the middle of a knob and a drag 120 pixels up from there. */
void dragUp(juce::Slider& knob, juce::ModifierKeys mods = {})
{
    SyntheticMouse mouse(knob);
    const juce::Point<float> centre = knob.getLocalBounds().getCentre().toFloat();
    mouse.down(centre, mods);
    mouse.drag(centre - juce::Point<float>(0.0f, 120.0f), mods);
}

/** Something the user does in the product editor (on the message thread), with what it needs first. */
struct EditorAction
{
    /** Part of the test's name. */
    const char* name;
    std::function<void(velk::audio::ChoralisUI&)> prepare;
    std::function<void(velk::audio::ChoralisUI&)> act;
};

void PrintTo(const EditorAction& action, std::ostream* out)
{
    *out << action.name;
}

/** The editor's actions that reach the host before they return: preset loads, knobs, the equaliser's
    band switches and handles. (Undo, redo and A/B reach it on a later message, through the host
    refresh.) */
const EditorAction editorActions[] = {
    {"NextPresetClicked", nullptr, [](auto& ui) { clickOn(named<juce::Button>(ui, "nextPresetButton")); }},
    // Return on the button, and space on the button that holds the keyboard focus, post a click.
    {"NextPresetPressedByKey", nullptr,
     [](auto& ui)
     {
         juce::Component& button = named<juce::Button>(ui, "nextPresetButton");
         button.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
     }},
    {"PreviousPresetClicked", nullptr,
     [](auto& ui) { clickOn(named<juce::Button>(ui, "previousPresetButton")); }},
    {"PresetChosenInTheMenu", nullptr,
     [](auto& ui) { ui.presetMenuItemChosen(velk::audio::ProcessorUI::firstPresetItem + 3); }},
    {"ResetChosenInTheMenu",
     [](auto& ui) { ui.presetMenuItemChosen(velk::audio::ProcessorUI::firstPresetItem + 3); },
     [](auto& ui)
     {
         ui.presetMenuItemChosen(velk::audio::ProcessorUI::firstPresetItem +
                                 velk::PresetLibrary::resetPresetIndex);
     }},
    {"SearchResultClicked",
     [](auto& ui)
     {
         clickOn(named<juce::Button>(ui, "searchPresetButton"));
         named<ProcessorHeaderComponent>(ui, "header").getSearchField().setText("Doubl", true);
     },
     [](auto& ui)
     {
         // The framework's component of the list's first row.
         auto& list = named<juce::ListBox>(ui, "presetSearchResults");
         juce::Component* row = list.getComponentAt(list.getRowPosition(0, true).getCentre());
         if (row == nullptr || row == &list || list.getRowNumberOfComponent(row) != 0)
             throw std::runtime_error("no search result");
         clickOn(*row);
     }},
    {"PresetFileImported", nullptr,
     [](auto& ui)
     {
         ui.importPreset(juce::File(CHORALIS_SOURCE_DIR)
                             .getChildFile("resources/presets/Modulation/Lush Pad.xml")
                             .getFullPathName());
     }},
    {"KnobDragged", nullptr, [](auto& ui) { dragUp(named<ProcessorParameterSlider>(ui, "PreDelay")); }},
    {"KnobDraggedFinely",
     [](auto& ui)
     {
         named<ProcessorParameterSlider>(ui, "PreDelay")
             .setClock([time = 0.0]() mutable { return time += 100.0; });
     },
     [](auto& ui) { dragUp(named<ProcessorParameterSlider>(ui, "PreDelay"), SyntheticMouse::ctrl()); }},
    // The text the value box hands the knob when the user has typed it.
    {"ValueTyped", nullptr,
     [](auto& ui)
     {
         named<juce::Label>(named<ProcessorParameterSlider>(ui, "PreDelay"), "")
             .setText("12", juce::sendNotificationSync);
     }},
    {"EqualizerBandSwitched", nullptr,
     [](auto& ui) { clickOn(named<juce::Button>(ui, "EQ Low Cut Enable")); }},
    {"EqualizerHandleDoubleClicked",
     [](auto& ui)
     {
         // The peak band in use and away from its defaults.
         for (const auto& [index, value] : {std::pair{9, 1.0f}, {24, 1.0f}, {27, 2000.0f}, {29, 2.0f}})
             ui.getProcessor().setParameterValueWithGesture(index, value);
     },
     [](auto& ui)
     {
         EqualizerCurveEditor& display = ui.getEqualizerEditor();
         const CurvePoint point = display.getPoint(2);
         const juce::Point<float> handle(display.toPixelX(point.x), display.toPixelY(point.y));
         SyntheticMouse mouse(display);
         mouse.click(handle);
         mouse.click(handle);
         mouse.doubleClick(handle);
     }},
};

/** Which of the host's handler calls closes the editor. */
enum class ClosingCall
{
    beginEdit,
    performEdit
};

void PrintTo(ClosingCall call, std::ostream* out)
{
    *out << (call == ClosingCall::beginEdit ? "beginEdit" : "performEdit");
}

/** The frame the host gives the editor's view, with the host's run loop (which the framework looks
    for on Linux); the editor is never attached to a window, so neither is used. */
class HostFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        if (FUnknownPrivate::iidEqual(interfaceId, FUnknown_iid) ||
            FUnknownPrivate::iidEqual(interfaceId, IPlugFrame_iid))
            *object = static_cast<IPlugFrame*>(this);
        else if (FUnknownPrivate::iidEqual(interfaceId, Linux::IRunLoop_iid))
            *object = static_cast<Linux::IRunLoop*>(this);
        else
            *object = nullptr;
        return *object != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultOk; }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }
};

/** A host that closes the editor (IPlugView::removed, then release) from inside the first gesture
    begin or value edit an editor action sends it. VST3 does not forbid that. */
class Vst3HostThreadsClosingTheEditor
    : public Vst3HostThreads,
      public ::testing::WithParamInterface<std::tuple<EditorAction, ClosingCall>>
{
};

TEST_P(Vst3HostThreadsClosingTheEditor, TheActionEndsSafelyAndThePlugInGoesOn)
{
    const auto& [action, closingCall] = GetParam();
    ASSERT_NE(factory, nullptr);
    Instance instance(*factory);
    ASSERT_TRUE(instance.isComplete());
    // The host shows the editor: its thread is the framework's message thread.
    asHost(HostThread::framework, [&] { instance.connectHost(); });

    HostFrame frame;
    IPlugView* view = nullptr;
    const auto open = [&]
    {
        view = instance.controller->createView(ViewType::kEditor);
        if (view != nullptr)
            view->setFrame(&frame);
    };
    const auto editor = [&]() -> velk::audio::ChoralisUI&
    {
        auto* wrapper = dynamic_cast<velk::ProcessorEditorWrapper*>(instance.wrapper->getActiveEditor());
        if (wrapper == nullptr)
            throw std::runtime_error("no editor");
        return dynamic_cast<velk::audio::ChoralisUI&>(wrapper->getContent());
    };
    const auto run = [&](const std::function<void(velk::audio::ChoralisUI&)>& work)
    {
        onMessageThread(
            [&]
            {
                try
                {
                    work(editor());
                }
                catch (const std::exception& failure)
                {
                    ADD_FAILURE() << failure.what();
                }
            });
        letMessageThreadRun();
    };
    asHost(HostThread::framework, open);
    ASSERT_NE(view, nullptr);
    if (action.prepare)
        run(action.prepare);

    const auto close = [&]
    {
        if (view == nullptr)
            return;
        view->removed();
        view->release();
        view = nullptr;
    };
    asHost(HostThread::framework,
           [&]
           {
               instance.host.resetCounts();
               if (closingCall == ClosingCall::beginEdit)
                   instance.host.whenGestureBegins = close;
               else
                   // A value edit inside a gesture, not one of a host refresh on a later message.
                   instance.host.whenEdited = [&]
                   {
                       if (instance.host.gestures.load() > instance.host.gestureEnds.load())
                           close();
                   };
           });
    run(action.act);
    bool closedByTheAction = false;
    asHost(HostThread::framework,
           [&]
           {
               instance.host.whenGestureBegins = nullptr;
               instance.host.whenEdited = nullptr;
               closedByTheAction = view == nullptr;
               close();
           });
    ASSERT_TRUE(closedByTheAction) << "the action sent the host no "
                                   << (closingCall == ClosingCall::beginEdit ? "gesture"
                                                                             : "value edit in a gesture");

    // Every gesture the host heard of has ended, the host shows the plug-in's values, and an editor
    // opened again works.
    asHost(HostThread::framework, [&] { instance.controller->getState(velk::Vst3MemoryStream::create()); });
    EXPECT_EQ(instance.host.gestureEnds.load(), instance.host.gestures.load());
    EXPECT_EQ(instance.differences(), std::vector<int>{});
    EXPECT_EQ(instance.host.offThread.load(), 0);
    asHost(HostThread::framework, open);
    ASSERT_NE(view, nullptr);
    const int gestures = instance.host.gestures.load();
    run([](velk::audio::ChoralisUI& ui) { clickOn(named<juce::Button>(ui, "nextPresetButton")); });
    EXPECT_GT(instance.host.gestures.load(), gestures);
    asHost(HostThread::framework, close);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<EditorAction, ClosingCall>>& test)
{
    return std::string(std::get<0>(test.param).name) +
           (std::get<1>(test.param) == ClosingCall::beginEdit ? "_InBeginEdit" : "_InPerformEdit");
}

INSTANTIATE_TEST_SUITE_P(EditorActions, Vst3HostThreadsClosingTheEditor,
                         ::testing::Combine(::testing::ValuesIn(editorActions),
                                            ::testing::Values(ClosingCall::beginEdit,
                                                              ClosingCall::performEdit)),
                         caseName);

} // namespace

// What a host learns about the plug-in before it creates an instance: the factory's classes, their
// identifiers and the product's names; and the help its bundle carries.

#include "host/HostTest.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

using ClassId = std::array<std::uint8_t, 16>;

/** The 32 hex digits of a VST3 class identifier derived as for a plug-in that replaces a VST2
    plug-in: 'VST' (component) or 'VSE' (controller), the plug-in code, then the first nine bytes of
    the plug-in name in lower case (zero past its end). */
std::string classIdText(bool controller, std::uint32_t pluginCode, const std::string& pluginName)
{
    char text[33] = {};
    std::snprintf(text, 7, "%06X", controller ? 0x565345u : 0x565354u);
    std::snprintf(text + 6, 9, "%08X", pluginCode);
    for (size_t i = 0; i < 9; ++i)
    {
        auto c = static_cast<unsigned char>(i < pluginName.size() ? pluginName[i] : 0);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        std::snprintf(text + 14 + 2 * i, 3, "%02X", c);
    }
    return text;
}

std::uint32_t hexField(const std::string& text, size_t start, size_t digits)
{
    return static_cast<std::uint32_t>(std::stoul(text.substr(start, digits), nullptr, 16));
}

/** The identifier's 16 bytes in the Windows GUID layout: the 32-bit number and the two 16-bit numbers
    read from the text in little-endian order, then the eight bytes as read. */
ClassId guidLayout(const std::string& text)
{
    ClassId id{};
    const auto data1 = hexField(text, 0, 8);
    const auto data2 = hexField(text, 8, 4);
    const auto data3 = hexField(text, 12, 4);
    for (size_t i = 0; i < 4; ++i)
        id[i] = static_cast<std::uint8_t>(data1 >> (8 * i));
    for (size_t i = 0; i < 2; ++i)
    {
        id[4 + i] = static_cast<std::uint8_t>(data2 >> (8 * i));
        id[6 + i] = static_cast<std::uint8_t>(data3 >> (8 * i));
    }
    for (size_t i = 0; i < 8; ++i)
        id[8 + i] = static_cast<std::uint8_t>(hexField(text, 16 + 2 * i, 2));
    return id;
}

/** The same identifier as a VST3 TUID on this platform: outside Windows the SDK keeps the three
    numbers big-endian (not COM-compatible), so the bytes follow the text. */
ClassId platformClassId(const ClassId& guid)
{
#if defined(_WIN32)
    return guid;
#else
    ClassId id = guid;
    std::swap(id[0], id[3]);
    std::swap(id[1], id[2]);
    std::swap(id[4], id[5]);
    std::swap(id[6], id[7]);
    return id;
#endif
}

ClassId expectedClassId(bool controller)
{
    return platformClassId(guidLayout(classIdText(controller, 0x43485253, "Velk Digital Choralis")));
}

ClassId toClassId(const Steinberg::TUID tuid)
{
    ClassId id{};
    for (size_t i = 0; i < 16; ++i)
        id[i] = static_cast<std::uint8_t>(tuid[i]);
    return id;
}

/** JUCE's unique ID of a VST3 class: a hash of the identifier's four 32-bit words, each read from
    eight digits of its text. */
int juceUniqueId(const std::string& text)
{
    std::uint32_t value = 0;
    for (size_t word = 0; word < 4; ++word)
        value = value * 31 + hexField(text, 8 * word, 8);
    return static_cast<int>(value);
}

/** The plug-in module, opened as a VST3 host opens it on Linux. */
class Module
{
public:
    explicit Module(const juce::File& bundle)
    {
        const auto library = bundle.getChildFile("Contents/x86_64-linux/Choralis.so");
        handle = dlopen(library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using Entry = bool (*)(void*);
        auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
        entered = entry != nullptr && entry(handle);
        auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
        if (entered && getFactory != nullptr)
            factory = getFactory();
    }

    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit")))
                exit();
        if (handle != nullptr)
            dlclose(handle);
    }

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    Steinberg::IPluginFactory* getFactory() const { return factory; }

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};

class Identity : public HostTest
{
};

TEST_F(Identity, ClassIdentifiersFollowTheVst2Derivation)
{
    // The derivation itself, on the product's code and name.
    EXPECT_EQ(classIdText(false, 0x43485253, "Velk Digital Choralis"), "5653544348525376656C6B2064696769");
    EXPECT_EQ(classIdText(true, 0x43485253, "Velk Digital Choralis"), "5653454348525376656C6B2064696769");
    EXPECT_EQ(guidLayout("5653544348525376656C6B2064696769"),
              (ClassId{0x43, 0x54, 0x53, 0x56, 0x52, 0x48, 0x76, 0x53, 0x65, 0x6c, 0x6b, 0x20, 0x64, 0x69,
                       0x67, 0x69}));
    // A name shorter than nine bytes is padded with zeros.
    EXPECT_EQ(classIdText(false, 0x41424344, "Ab"), "56535441424344616200000000000000");

    Module module(pluginBundle());
    auto* factory = module.getFactory();
    ASSERT_NE(factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Velk Digital");
    EXPECT_STREQ(factoryInfo.url, CHORALIS_VENDOR_WEBSITE);
    EXPECT_STREQ(factoryInfo.email, CHORALIS_VENDOR_EMAIL);
    EXPECT_EQ(factoryInfo.flags, Steinberg::PFactoryInfo::kUnicode);

    ASSERT_EQ(factory->countClasses(), 2);
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ(factory->queryInterface(Steinberg::IPluginFactory2_iid, reinterpret_cast<void**>(&factory2)),
              Steinberg::kResultOk);

    struct Case
    {
        const char* category;
        bool controller;
    };
    const Case cases[] = {{"Audio Module Class", false}, {"Component Controller Class", true}};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(cases[i].category);
        Steinberg::PClassInfo2 info{};
        ASSERT_EQ(factory2->getClassInfo2(i, &info), Steinberg::kResultOk);
        EXPECT_STREQ(info.category, cases[i].category);
        EXPECT_EQ(toClassId(info.cid), expectedClassId(cases[i].controller));
        EXPECT_STREQ(info.name, "Velk Digital Choralis");
        EXPECT_EQ(info.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ(info.classFlags, 0u);
        EXPECT_STREQ(info.subCategories, "Fx|Delay|Modulation");
        EXPECT_STREQ(info.vendor, "Velk Digital");
        EXPECT_STREQ(info.version, "1.3.1");
        EXPECT_EQ(std::string(info.sdkVersion).rfind("VST 3.", 0), 0u) << info.sdkVersion;
    }
    factory2->release();
}

TEST_F(Identity, HostListsTheProductUnderItsNames)
{
    const auto descriptions = velk::tools::HostedPlugin::describe(pluginBundle());
    ASSERT_EQ(descriptions.size(), 1);
    const auto& description = *descriptions[0];
    EXPECT_EQ(description.pluginFormatName, "VST3");
    EXPECT_EQ(description.name, "Velk Digital Choralis");
    EXPECT_EQ(description.manufacturerName, "Velk Digital");
    EXPECT_EQ(description.version, "1.3.1");
    EXPECT_EQ(description.category, "Fx|Delay|Modulation");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
    EXPECT_EQ(description.uniqueId, juceUniqueId(classIdText(false, 0x43485253, "Velk Digital Choralis")));

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto& instance = plugin->getInstance();
    EXPECT_EQ(instance.getName(), "Velk Digital Choralis");
    EXPECT_FALSE(instance.acceptsMidi());
    EXPECT_FALSE(instance.producesMidi());
    EXPECT_EQ(instance.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(instance.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(instance.getMainBusNumOutputChannels(), 2);
}

TEST_F(Identity, TheBundleCarriesTheHelpOfBothInterfaceLanguages)
{
    for (const char* name : {"Choralis_en.html", "Choralis_de.html"})
    {
        const juce::File help = pluginBundle().getChildFile("Contents/Resources/Help").getChildFile(name);
        EXPECT_TRUE(help.existsAsFile()) << name;
        EXPECT_GT(help.getSize(), 10000) << name;
    }
}

} // namespace

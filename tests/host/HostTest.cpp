#include "host/HostTest.h"

#include "host/AssertionWatch.h"

juce::File pluginBundle()
{
    return juce::File(CHORALIS_BUNDLE);
}

void HostTest::SetUp()
{
    if (auto* watch = AssertionWatch::current())
        reportsBefore = watch->getReports().size();
}

void HostTest::TearDown()
{
    if (auto* watch = AssertionWatch::current())
    {
        const auto reports = watch->getReports();
        for (size_t i = reportsBefore; i < reports.size(); ++i)
            ADD_FAILURE() << reports[i];
    }
}

std::unique_ptr<velk::tools::HostedPlugin> HostTest::loadPlugin()
{
    juce::String error;
    auto plugin = velk::tools::HostedPlugin::load(pluginBundle(), error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

juce::MemoryBlock HostTest::componentState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation(hostState);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock state;
    if (xml != nullptr)
        if (auto* component = xml->getChildByName("IComponent"))
            state.fromBase64Encoding(component->getAllSubText());
    return state;
}

void HostTest::setComponentState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    juce::XmlElement xml("VST3PluginState");
    xml.createNewChildElement("IComponent")->addTextElement(state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    instance.setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
}

std::vector<float> HostTest::parameterValues(juce::AudioPluginInstance& instance, int count)
{
    std::vector<float> values;
    const auto& parameters = instance.getParameters();
    for (int i = 0; i < count && i < parameters.size(); ++i)
        values.push_back(parameters[i]->getValue());
    return values;
}

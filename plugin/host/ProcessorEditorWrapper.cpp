#include "plugin/host/ProcessorEditorWrapper.h"

#include "editor/ProcessorUI.h"
#include "plugin/host/HostCallScope.h"
#include "plugin/host/ProcessorWrapper.h"

#include <stdexcept>
#include <utility>

namespace velk
{

ProcessorEditorWrapper::ProcessorEditorWrapper(std::unique_ptr<audio::ProcessorUI> editor,
                                               ProcessorWrapper& wrapper)
    : juce::AudioProcessorEditor(wrapper)
    , owner(wrapper)
    , processor(wrapper.getProcessor())
    , content(std::move(editor))
{
    if (content == nullptr)
        throw std::invalid_argument("ProcessorEditorWrapper: no editor");

    content->initialise();
    if (owner.getHostName().containsIgnoreCase("edius"))
        content->setResizable(false);

    // The window takes the editor's size (restored from the settings) before any limit applies.
    setSize(content->getWidth(), content->getHeight());
    addAndMakeVisible(*content);

    // The host may resize the window as the editor's own corner may; the framework adds no corner.
    setResizable(content->isResizable(), false);
    if (content->isResizable())
    {
        const auto& limits = content->getConstrainer();
        setResizeLimits(limits.getMinimumWidth(), limits.getMinimumHeight(), limits.getMaximumWidth(),
                        limits.getMaximumHeight());
    }
    content->addComponentListener(this);
    // A language the user chooses is stored at once: an instance made before this one closes would
    // otherwise bring the stored language back for the whole process.
    content->onInterfaceLanguageChosen = [this] { owner.storeInterfaceLanguage(); };
}

ProcessorEditorWrapper::~ProcessorEditorWrapper()
{
    // Before the editor leaves the window: it may go only later.
    content->closeWindows();
    content->removeComponentListener(this);
    content->onInterfaceLanguageChosen = nullptr;
    owner.saveEditorSettings(content.get());
    // A host may close the window from inside a call that the editor made to it (a gesture or value
    // edit of a knob being dragged or a preset being loaded): the editor's event handling, the
    // framework's included, goes on once the host returns, so the editor goes later.
    if (HostCallScope::isActive())
    {
        removeChildComponent(content.get());
        owner.deleteEditorLater(std::move(content));
        return;
    }
    content.reset();
}

void ProcessorEditorWrapper::paint(juce::Graphics&) {}

void ProcessorEditorWrapper::resized()
{
    content->setBounds(content->getX(), content->getY(), getWidth(), getHeight());
}

void ProcessorEditorWrapper::componentMovedOrResized(juce::Component& component, bool, bool wasResized)
{
    if (wasResized && &component == content.get())
        setBounds(getX(), getY(), content->getWidth(), content->getHeight());
}

void ProcessorEditorWrapper::setControlHighlight(
    juce::AudioProcessorEditor::ParameterControlHighlightInfo info)
{
    content->setParameterColour(info.parameterIndex, info.isHighlighted, info.suggestedColour);
}

int ProcessorEditorWrapper::getControlParameterIndex(juce::Component& component)
{
    return content->findParameterIndex(component);
}

} // namespace velk

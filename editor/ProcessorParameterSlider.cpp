#include "editor/ProcessorParameterSlider.h"

#include <utility>

ProcessorParameterSlider::ProcessorParameterSlider(const juce::String& name)
    : juce::Slider(name)
{
}

ProcessorParameterSlider::~ProcessorParameterSlider()
{
    closeGesture();
}

void ProcessorParameterSlider::attachToParameter(velk::audio::BaseAudioProcessor& newProcessor, int index)
{
    if (&newProcessor != processor || index != parameterIndex)
        closeGesture();
    processor = &newProcessor;
    parameterIndex = index;

    const velk::audio::ParameterDescriptor descriptor = processor->getParameterDescriptor(index);
    if (!descriptor.valid || !(descriptor.maximum > descriptor.minimum))
        return;

    defaultValue = descriptor.defaultValue;
    step = 1.0f;
    for (int decimal = 0; decimal < descriptor.decimals; ++decimal)
        step *= 0.1f;

    setRange(descriptor.minimum, descriptor.maximum, step);
    setValue(processor->getParameterValue(index), juce::dontSendNotification);
    setDoubleClickReturnValue(true, defaultValue, juce::ModifierKeys::altModifier);
}

void ProcessorParameterSlider::setClock(std::function<double()> millisecondClock)
{
    clock = std::move(millisecondClock);
}

double ProcessorParameterSlider::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void ProcessorParameterSlider::mouseDown(const juce::MouseEvent& event)
{
    juce::Slider::mouseDown(event);
    lastMousePosition = event.getPosition();
    lastStepTime = now();
    fineValue = fineValueShown = getValue();
}

bool ProcessorParameterSlider::isHorizontal() const
{
    const auto style = getSliderStyle();
    return style == LinearHorizontal || style == LinearBar || style == RotaryHorizontalDrag ||
           style == TwoValueHorizontal || style == ThreeValueHorizontal;
}

void ProcessorParameterSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    if (!event.mods.isCtrlDown() && !event.mods.isAltDown())
    {
        juce::Slider::mouseDrag(event);
        return;
    }

    // Fine adjustment: the movement since the last step, once the step interval has passed, so
    // that slow movements accumulate.
    const double time = now();
    if (time - lastStepTime <= fineStepIntervalMs)
        return;
    const float delta = isHorizontal() ? event.position.x - static_cast<float>(lastMousePosition.x)
                                       : static_cast<float>(lastMousePosition.y) - event.position.y;
    // The value moves by the distance: what the slider's step rounds away stays in fineValue for
    // the next step, unless the value was changed by other means meanwhile.
    if (getValue() != fineValueShown)
        fineValue = getValue();
    fineValue =
        juce::jlimit(getMinimum(), getMaximum(), fineValue + static_cast<double>(delta * step) * 0.25);
    setValue(fineValue, juce::sendNotification);
    fineValueShown = getValue();
    lastMousePosition = event.getPosition();
    lastStepTime = time;
}

void ProcessorParameterSlider::mouseWheelMove(const juce::MouseEvent& event,
                                              const juce::MouseWheelDetails& wheel)
{
    if (!event.mods.isCtrlDown() && !event.mods.isAltDown())
    {
        // The momentum after a fine sequence does not move the knob.
        if (!wheel.isInertial)
            fineWheelActive = false;
        else if (fineWheelActive)
            return;
        juce::Slider::mouseWheelMove(event, wheel);
        return;
    }

    if (!isEnabled())
    {
        juce::Component::mouseWheelMove(event, wheel);
        return;
    }
    fineWheelActive = true;
    const double time = now();
    if (time - lastStepTime <= fineStepIntervalMs)
        return;
    if (!wheel.isInertial && !event.mods.isAnyMouseButtonDown())
    {
        const double sign = (wheel.isReversed ? -1.0 : 1.0) * (wheel.deltaY >= 0.0f ? 1.0 : -1.0);
        // One step, one complete gesture, as the framework's own wheel handling makes it.
        const ScopedDragNotification drag(*this);
        setValue(getValue() + sign * static_cast<double>(step), juce::sendNotification);
    }
    lastStepTime = time;
}

void ProcessorParameterSlider::startedDragging()
{
    ++dragsInProgress;
}

void ProcessorParameterSlider::stoppedDragging()
{
    if (dragsInProgress > 0)
        --dragsInProgress;
    if (dragsInProgress == 0)
        closeGesture();
}

void ProcessorParameterSlider::valueChanged()
{
    if (processor == nullptr)
        return;

    // A change outside a drag (a key press, a value set by code with notification) closes the
    // gesture it opens at once.
    const bool singleChange = dragsInProgress == 0 && !gestureOpen;
    if (!gestureOpen)
        gestureOpen = processor->beginControlGesture(parameterIndex);
    if (notifyProcessor && processor->hasParameter(parameterIndex))
        processor->setParameterValue(parameterIndex, static_cast<float>(getValue()), nullptr, true);
    if (singleChange)
        closeGesture();
}

void ProcessorParameterSlider::closeGesture()
{
    if (!gestureOpen)
        return;
    gestureOpen = false;
    if (processor != nullptr)
        processor->endControlGesture(parameterIndex);
}

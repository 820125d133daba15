#pragma once

#include "engine/chorus/Chorus.h"
#include "plugin/presets/ProcessorSettingsManager.h"

namespace velk::audio
{

/** The product's processor: the chorus joined with the preset manager, which it binds to itself on
    construction (scanning the preset folders and taking the first snapshot). */
class ChoralisProcessor : public Chorus, public ProcessorSettingsManager
{
public:
    ChoralisProcessor();
    ~ChoralisProcessor() override;

    ChoralisProcessor(const ChoralisProcessor&) = delete;
    ChoralisProcessor& operator=(const ChoralisProcessor&) = delete;

    /** {4e700d22-2228-41eb-aad0-16886af6025c}, the identifier the product's preset files carry. */
    ProcessorId getUid() const override;

    bool hasEditor() const override;

    /** A new ChoralisUI, owned by the caller. Message thread. */
    juce::Component* createEditor() override;
};

} // namespace velk::audio

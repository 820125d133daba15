/*
 * Joins the chorus to its preset manager on construction and supplies its identifier and editor.
 */
#include "plugin/product/ChoralisProcessor.h"

#include "displays/ChoralisUI.h"

namespace velk::audio
{

ChoralisProcessor::ChoralisProcessor()
{
    initialise(this);
}

ChoralisProcessor::~ChoralisProcessor() = default;

ProcessorId ChoralisProcessor::getUid() const
{
    // The identifier's last eight bytes, aa d0 to 5c, read as a little-endian integer.
    return {0x4e700d22, 0x2228, 0x41eb, 0x5c02f66a8816d0aaull};
}

bool ChoralisProcessor::hasEditor() const
{
    return true;
}

juce::Component* ChoralisProcessor::createEditor()
{
    return new ChoralisUI(*this);
}

} // namespace velk::audio

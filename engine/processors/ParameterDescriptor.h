#pragma once

#include <cstdint>
#include <string>

namespace velk::audio
{

class ProcessorParameter;

/** A copy of a parameter's fixed fields, handed to code outside the engine. Default-constructed it
    describes an index without a parameter (valid false, decimals 2). */
struct ParameterDescriptor
{
    ParameterDescriptor() = default;

    /** Copies the parameter's fields; valid is true. */
    explicit ParameterDescriptor(const ProcessorParameter& parameter);

    std::string name;
    std::string unit;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    int32_t decimals = 2;
    int32_t valueMapping = 0;
    bool discrete = false;
    bool valid = false;
    bool meta = false;
    bool automatable = true;
};

} // namespace velk::audio

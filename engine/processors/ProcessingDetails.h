#pragma once

#include <cstdint>

namespace velk::audio
{

/** What a processor reports about its timing. */
struct ProcessingDetails
{
    /** Always 0. */
    int32_t reserved1 = 0;
    /** Samples by which the output lags the input. */
    int32_t latency = 0;
    /** Further samples of delay; the host hears of latency + furtherLatency. */
    int32_t furtherLatency = 0;
    /** Output sample rate over input sample rate. */
    double rateRatio = 1.0;
    /** Always 0. */
    int64_t reserved2 = 0;
};

} // namespace velk::audio

#pragma once

#include <cmath>

#include <QtGlobal>

// The one format every decoded sample is played in: CD rate, stereo, signed 16-bit
// little-endian interleaved frames.
namespace PcmFormat {
constexpr int kRate = 44100;
constexpr int kChannels = 2;

inline double framesToMs(qint64 frames)
{
    return double(frames) * 1000.0 / kRate;
}

inline qint64 msToFrames(double ms)
{
    return qint64(std::llround(ms * kRate / 1000.0));
}
} // namespace PcmFormat

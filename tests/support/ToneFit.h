#pragma once

#include <QByteArray>

#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace wp::test {

// The simulator's cameras send this tone in every audio codec.
inline constexpr double kToneHz = 440.0;
inline constexpr double kToneAmplitude = 0.5 * 32767;

struct ToneFit {
    double share = 0;     // of the signal's energy that is the tone
    double amplitude = 0; // of the tone
};

// Least-squares fit of one sinusoid at `hz` over many periods.
inline ToneFit fitTone(const std::vector<double> &s, double hz, double rate)
{
    std::complex<double> sum;
    double energy = 0;
    for (std::size_t n = 0; n < s.size(); ++n) {
        sum += s[n] * std::polar(1.0, -2 * std::numbers::pi * hz * double(n) / rate);
        energy += s[n] * s[n];
    }
    ToneFit fit;
    fit.amplitude = 2 * std::abs(sum) / double(s.size());
    fit.share = energy > 0 ? fit.amplitude * fit.amplitude / 2 * double(s.size()) / energy : 0;
    return fit;
}

// Channel 0 of interleaved 16-bit samples.
inline std::vector<double> firstChannel(const QByteArray &pcm, int channels)
{
    std::vector<double> out;
    const qsizetype step = 2 * channels;
    for (qsizetype at = 0; at + step <= pcm.size(); at += step) {
        std::int16_t sample;
        std::memcpy(&sample, pcm.constData() + at, sizeof sample);
        out.push_back(sample);
    }
    return out;
}

} // namespace wp::test

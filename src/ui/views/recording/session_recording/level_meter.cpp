/*
 * Gathers squared samples across pieces of any size until a window is full, then turns their root
 * mean square into one level that pushes out the oldest, keeping the list's length constant.
 */
#include "ui/views/recording/session_recording/level_meter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

LevelMeter::LevelMeter()
{
    for (int i = 0; i < kLevelCount; ++i)
        _levels.append(kMinLevel);
}

double LevelMeter::visualLevel(double rms)
{
    const double v = std::clamp(rms * 6.0, 0.0, 1.0);
    // The exponent below 1 lifts quiet sound: an rms of 0.1 becomes 0.6, then about 0.76; from 1/6
    // upwards the level is full.
    const double w = v >= 1.0 ? 1.0 : std::pow(v, 0.55);
    return std::clamp(w, kMinLevel, 1.0);
}

void LevelMeter::feed(const QByteArray &piece)
{
    if (piece.size() < 2)
        return;
    const qsizetype samples = piece.size() / 2;
    const auto *data = reinterpret_cast<const uchar *>(piece.constData());
    for (qsizetype i = 0; i < samples; ++i) {
        const double value = double(qFromLittleEndian<qint16>(data + 2 * i)) / 32768.0;
        _sum += value * value;
    }
    _count += samples;
    if (_count >= kWindowSamples) {
        const double rms = std::sqrt(_sum / double(_count));
        _sum = 0;
        _count = 0;
        push(visualLevel(rms));
    }
}

void LevelMeter::push(double value)
{
    _levels.removeFirst();
    _levels.append(std::clamp(value, kMinLevel, 1.0));
}

#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QList>

// The recording screen's level meter: the last 28 levels of the microphone,
// one every 80 ms of audio, newest last.
class APP_EXPORT LevelMeter
{
public:
    static constexpr int kLevelCount = 28;
    static constexpr double kMinLevel = 0.06;
    static constexpr int kWindowSamples = 1280;

    LevelMeter();

    const QList<double> &levels() const { return _levels; }
    // Adds a piece of 16-bit little-endian PCM; pushes a level once 80 ms gathered.
    void feed(const QByteArray &piece);

    // How loud a level looks: speech sits well below full scale, so it is
    // amplified and bent upwards, and never drawn flatter than the minimum.
    static double visualLevel(double rms);

private:
    void push(double value);

    QList<double> _levels;
    double _sum = 0;
    qint64 _count = 0;
};

#pragma once

#include "platform/device_zone.h"

// A device zone pinned by the test, whatever TZ the process runs under.
class FakeDeviceZone final : public platform::DeviceZone
{
public:
    explicit FakeDeviceZone(const QByteArray &ianaId = "UTC") : _zone(ianaId) {}

    QTimeZone zone() const override { return _zone; }
    void setZone(const QByteArray &ianaId) { _zone = QTimeZone(ianaId); }

private:
    QTimeZone _zone;
};

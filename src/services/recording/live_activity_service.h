#pragma once

#include "app_export.h"

#include <QString>

#include <functional>

// The lock-screen activity that other platforms show while a session records
// (with pause and finish actions). Windows has none: every call does nothing
// and the action handler is never called.
class APP_EXPORT LiveActivityPlugin
{
public:
    bool isSupported() const { return false; }
};

class APP_EXPORT LiveActivityService
{
public:
    explicit LiveActivityService(LiveActivityPlugin *plugin = nullptr) : _plugin(plugin) {}

    using ActionHandler = std::function<void(const QString &action)>;

    bool isSupported() const { return _plugin && _plugin->isSupported(); }
    void start(const QString &, bool) {}
    void update(bool, qint64) {}
    void end() {}
    void setActionHandler(ActionHandler handler, const void *owner)
    {
        _handler = std::move(handler);
        _owner = owner;
    }
    // Detaches the handler only when `owner` set it.
    void clearActionHandler(const void *owner)
    {
        if (_owner == owner) {
            _handler = {};
            _owner = nullptr;
        }
    }

private:
    LiveActivityPlugin *_plugin;
    ActionHandler _handler;
    const void *_owner = nullptr;
};

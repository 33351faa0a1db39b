#pragma once

#include "host/core/start_decision.h"

#include <string>

namespace hostwin {

// The named mutex "Local\Halvora.SingleInstance", owned from the start. The
// handle is held until the object goes, just before the program exits.
class InstanceMutex
{
public:
    InstanceMutex() = default;
    ~InstanceMutex();
    InstanceMutex(const InstanceMutex &) = delete;
    InstanceMutex &operator=(const InstanceMutex &) = delete;

    hostcore::InstanceLock acquire();
    void release();

private:
    void *_handle = nullptr;
};

// Lets the instance that receives the activation take the foreground.
void allowAnyProcessToTakeForeground();

// Restores (when minimised) and brings to the foreground the top-level window
// with this title. False when there is none.
bool activateWindowTitled(const wchar_t *title);

// Writes `message` to the local server of that name (the named pipe
// "\\.\pipe\<name>" that the running instance listens on). True when all of
// it was written.
bool sendToLocalServer(const std::wstring &serverName, const std::string &message);

} // namespace hostwin

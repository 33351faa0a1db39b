/*
 * Decides whether this process is the first instance and, if not, offers the means to hand over to
 * the running one. InstanceMutex answers the first question through a named kernel object. The
 * free functions grant the foreground right, raise a window by its title and pass a message
 * through a named pipe; they share no state.
 */
#include "host/win/single_instance.h"

#include <windows.h>

namespace hostwin {

InstanceMutex::~InstanceMutex()
{
    release();
}

hostcore::InstanceLock InstanceMutex::acquire()
{
    // Drops a handle from an earlier call, which would otherwise make this object find its own
    // mutex and answer alreadyHeld.
    release();
    // If the name exists, this still returns a handle, and it is kept until release(). The name's
    // existence decides, not ownership, so the name is free again once the last handle to it is
    // closed.
    _handle = CreateMutexW(nullptr, TRUE, L"Local\\Halvora.SingleInstance");
    if (!_handle)
        return hostcore::InstanceLock::failed;
    // Read before any other call can change the thread's last error.
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return hostcore::InstanceLock::alreadyHeld;
    return hostcore::InstanceLock::acquired;
}

void InstanceMutex::release()
{
    if (_handle) {
        CloseHandle(static_cast<HANDLE>(_handle));
        _handle = nullptr;
    }
}

void allowAnyProcessToTakeForeground()
{
    AllowSetForegroundWindow(ASFW_ANY);
}

bool activateWindowTitled(const wchar_t *title)
{
    HWND window = FindWindowW(nullptr, title);
    if (!window)
        return false;
    // Only a minimised window is restored; SW_RESTORE would also shrink a maximised one.
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    return true;
}

bool sendToLocalServer(const std::wstring &serverName, const std::string &message)
{
    const std::wstring pipe = L"\\\\.\\pipe\\" + serverName;
    HANDLE handle = CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
        // The server is between two connections: a short wait, not more.
        if (WaitNamedPipeW(pipe.c_str(), 500))
            handle = CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    std::size_t sent = 0;
    bool ok = true;
    // A write may take only part of the message, so the next one starts behind it. A write of zero
    // bytes ends the loop as a failure instead of spinning. An empty message skips the loop and
    // counts as sent.
    while (ok && sent < message.size()) {
        DWORD written = 0;
        ok = WriteFile(handle, message.data() + sent, DWORD(message.size() - sent), &written, nullptr) && written > 0;
        sent += written;
    }
    // Blocks until the server has read what was written, before the handle is closed.
    FlushFileBuffers(handle);
    CloseHandle(handle);
    return ok && sent == message.size();
}

} // namespace hostwin

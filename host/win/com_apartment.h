#pragma once

namespace hostwin {

// COM for the calling thread, for as long as the object lives. The UI thread
// is a single-threaded apartment (clipboard, drag and drop and the native
// dialogs need one); a capture thread is multithreaded with OLE1 DDE off. A
// thread that already has another apartment (RPC_E_CHANGED_MODE) can still
// use COM; only a call that succeeded is undone at the end.
class ComApartment
{
public:
    enum class Kind { singleThreaded, multithreaded };

    explicit ComApartment(Kind kind);
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    bool usable() const { return _usable; }
    long result() const { return _result; }

private:
    long _result = 0;
    bool _usable = false;
    bool _initialized = false;
};

} // namespace hostwin

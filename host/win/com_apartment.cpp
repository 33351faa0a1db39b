/*
 * Enters a COM apartment in the constructor and leaves it in the destructor, which must therefore
 * run on the same thread.
 */
#include "host/win/com_apartment.h"

#include <objbase.h>
#include <winerror.h>

namespace hostwin {

ComApartment::ComApartment(Kind kind)
{
    const DWORD flags = kind == Kind::singleThreaded ? COINIT_APARTMENTTHREADED
                                                     : (COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    const HRESULT hr = CoInitializeEx(nullptr, flags);
    _result = hr;
    // S_FALSE, the answer when the thread is already in this apartment, counts as success and
    // needs its own CoUninitialize() too.
    _initialized = SUCCEEDED(hr);
    _usable = _initialized || hr == RPC_E_CHANGED_MODE;
}

ComApartment::~ComApartment()
{
    if (_initialized)
        CoUninitialize();
}

} // namespace hostwin

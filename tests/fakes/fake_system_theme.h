#pragma once

#include "platform/system_theme.h"

// The system's light/dark setting as the test sets it.
class FakeSystemTheme final : public platform::SystemTheme
{
public:
    explicit FakeSystemTheme(Scheme scheme = Scheme::light) : _scheme(scheme) {}

    Scheme scheme() const override { return _scheme; }
    void setScheme(Scheme scheme)
    {
        if (scheme == _scheme)
            return;
        _scheme = scheme;
        emit schemeChanged(_scheme);
    }

private:
    Scheme _scheme;
};

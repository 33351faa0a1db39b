#pragma once

#include "app_export.h"

#include <QPointer>

class QObject;

namespace core {

class OverlayHost;

// How the dialog, sheet and snackbar services hold the overlay host they show
// things in. It reads as nullptr as soon as the host's own destructor has run.
// Qt still tears down the QWidget and QObject parts after that, and what
// happens meanwhile (events to the host's filters, children destroyed) may call
// back into the services; a QPointer<OverlayHost> would then hand out a typed
// pointer to an object that is only a QWidget any more.
class APP_EXPORT OverlayHostRef
{
public:
    OverlayHostRef() = default;
    OverlayHostRef(OverlayHost *host);

    OverlayHostRef &operator=(OverlayHost *host);

    // The host, or nullptr once it is gone or going.
    OverlayHost *get() const;
    OverlayHost *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<QObject> _object;
};

} // namespace core

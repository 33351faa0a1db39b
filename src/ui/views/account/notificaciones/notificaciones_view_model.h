#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/account/staff_notification_category.h"

#include <QMetaObject>
#include <QString>

#include <optional>

class NotificationPreferencesService;

// "Notificaciones": which kinds of notice the therapist receives, applied at
// once, and the way into the do-not-disturb schedule. Works on the saved
// preferences of the service, never on its draft. Until the preferences were
// loaded from the server in this process nothing can be changed: the starting
// values must not be sent over the therapist's own.
class APP_EXPORT NotificacionesViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString loadKey() { return QStringLiteral("load"); }

    explicit NotificacionesViewModel(QObject *parent = nullptr);
    ~NotificacionesViewModel() override;

    NotificationPreferencesService &service() const { return _service; }

    // "No se pudo guardar. Intentá de nuevo." after a failed toggle; it stays
    // while the screen lives.
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    // True once the preferences came from the server: switches and the
    // do-not-disturb entry act only then.
    bool canEdit() const;
    // A load failed and nothing was ever loaded: the page offers "Reintentar".
    bool loadFailed() const;
    bool enabled(StaffNotificationCategory category) const;
    bool dndEnabled() const;
    QString dndStatus() const;

    // Listens to the service, then loads under "load".
    core::Task<> load();
    QString pageLoadKey() const override { return loadKey(); }
    core::Task<> reload() override { return load(); }
    // The preferences came from the server in this process (on this page or
    // before it): the switches and the do-not-disturb state are the therapist's.
    bool pageContentKnown() const override { return canEdit(); }
    core::Task<> toggle(StaffNotificationCategory category, bool on);
    void openDnd();
    void goBack();
    bool canGoBack() const;
    void dispose() override;

private:
    NotificationPreferencesService &_service;
    QMetaObject::Connection _listener;
    std::optional<QString> _errorMessage;
};

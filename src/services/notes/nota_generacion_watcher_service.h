#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class NotaHubEvent;
class NotasHubService;
class SesionesApiService;

namespace core {
class NavigationService;
class SnackbarService;
} // namespace core

// Follows, in the background, the sessions whose note the server is still
// writing (handed over when an upload finishes or when the therapist leaves
// the note screen early), over the notes hub as room owner "watcher" and by
// polling each note every 10 s. When a note is finished or has failed it
// shows a snackbar, wherever the therapist is, whose "Ver nota" opens it.
// Each session is announced once, whichever path reports it first.
class APP_EXPORT NotaGeneracionWatcherService : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 pollIntervalMs = 10'000;
    static constexpr char noteRoute[] = "/session-note-view";

    // Takes the notes hub, the sessions client, the snackbar and navigation
    // services from the service locator.
    explicit NotaGeneracionWatcherService(core::Scheduler &scheduler, QObject *parent = nullptr);
    NotaGeneracionWatcherService();
    ~NotaGeneracionWatcherService() override;

    core::Task<> watch(QString sesionId, std::optional<QString> pacienteNombre = std::nullopt);

    // Stops following the signed-in therapist's notes: nothing of them is
    // announced to the next account.
    void forgetAccount();

    // For tests and diagnostics.
    QStringList watched() const { return _order; }
    QString nameOf(const QString &sesionId) const { return _pendientes.value(sesionId); }
    bool isPolling() const { return _timer.isActive(); }

private:
    void _tick();
    core::Task<> _pollNota(QString sesionId);
    void _onEvent(const std::shared_ptr<const NotaHubEvent> &event);
    void _done(const QString &sesionId, bool ok);
    core::Task<> _openNote(QString sesionId);

    NotasHubService &_hub;
    SesionesApiService &_sesiones;
    core::SnackbarService &_snackbar;
    core::NavigationService &_navigation;
    core::Scheduler &_scheduler;
    // The watched sessions and the name each announces, in the order watched.
    QStringList _order;
    QHash<QString, QString> _pendientes;
    core::TimerHandle _timer;
    core::AliveToken _alive;
};

#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AuthService;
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
//
// A watch belongs to the therapist whose note it is. Only the watches of the
// account signed in now are followed; when that session ends they are set
// aside (rooms left, nothing polled, nothing announced to anybody) and taken
// up again when the same account signs in, so the therapist hears of a note
// finished while away. Kept in memory only, as every watch.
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

    // `owner`: the account the note belongs to; none: the account signed in
    // now. A watch for an account that is not signed in now waits for it.
    core::Task<> watch(QString sesionId, std::optional<QString> pacienteNombre = std::nullopt,
                       std::optional<QString> owner = std::nullopt);

    // ---- Accounts -------------------------------------------------------------------------
    // From now on only the watches of the account signed in to `auth` are
    // followed, and its sign-outs and sign-ins set them aside and resume
    // them. `auth` outlives this watcher. Without it every watch is followed.
    void followSessionsOf(AuthService &auth);
    // The account whose work may go on now; none: nobody's.
    void followAccount(std::function<std::optional<QString>()> activeAccount);
    // The session of `userId` ends: its watches stop (their rooms are left
    // and nothing is polled) and are kept for its next sign-in.
    void setAsideWorkOf(const QString &userId);
    // `userId` signed in: its watches kept meanwhile are followed again.
    void resumeWorkOf(const QString &userId);

    // For tests and diagnostics.
    QStringList watched() const { return _order; }
    QString nameOf(const QString &sesionId) const { return _pendientes.value(sesionId).name; }
    std::optional<QString> ownerOf(const QString &sesionId) const { return _pendientes.value(sesionId).owner; }
    bool isPolling() const { return _timer.isActive(); }

private:
    struct Watch {
        QString name;
        // The account the note belongs to (none: nobody is told apart).
        std::optional<QString> owner;
    };

    std::optional<QString> _activeAccount() const;
    // Whether a watch of `owner` may be followed now.
    bool _atWork(const std::optional<QString> &owner) const;
    bool _anyAtWork() const;
    // Joins the session's room and keeps the poll timer running while a
    // watch of the account at work remains.
    core::Task<> _follow(QString sesionId);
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
    std::function<std::optional<QString>()> _account;
    // The watched sessions, with the name each announces and its account, in
    // the order watched.
    QStringList _order;
    QHash<QString, Watch> _pendientes;
    core::TimerHandle _timer;
    core::AliveToken _alive;
};

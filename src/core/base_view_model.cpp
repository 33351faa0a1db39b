/*
 * Keeps busy flags and failures under string keys and announces changes through one queued
 * changed() signal. runBusy() ties them together: it drops the key's old error, marks the key
 * busy, awaits the work and records the outcome, with extra bookkeeping under the page's load key.
 * A page load that failed offline waits on the connection watch, whose signal spawns reload().
 * Disposal or destruction kills the shared alive flag, so a resumed runBusy() leaves before it
 * touches a member.
 */
#include "core/base_view_model.h"

#include "core/app_time.h"
#include "core/connection_watch.h"
#include "core/http_failure.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"

#include <QDateTime>
#include <QMetaObject>

namespace core {

namespace {
BaseViewModel::ErrorFormatter &formatter()
{
    // One formatter serves all models in the process. It is never null, because
    // setErrorFormatter() puts errorText back for a null argument, so describeFailure() calls it
    // unchecked.
    static BaseViewModel::ErrorFormatter instance = &errorText;
    return instance;
}
} // namespace

BaseViewModel::BaseViewModel(QObject *parent) : QObject(parent) {}

BaseViewModel::~BaseViewModel()
{
    _alive.kill();
}

void BaseViewModel::setErrorFormatter(ErrorFormatter newFormatter)
{
    formatter() = newFormatter ? newFormatter : &errorText;
}

void BaseViewModel::setBusyFor(const QString &key, bool value)
{
    const bool was = _busyKeys.contains(key);
    // Setting the state a key already has notifies nobody. The set holds no count of how many runs
    // share the key.
    if (was == value)
        return;
    if (value)
        _busyKeys.insert(key);
    else
        _busyKeys.remove(key);
    notifyListeners();
}

void BaseViewModel::setErrorFor(const QString &key, std::exception_ptr error)
{
    if (!error) {
        clearErrorFor(key);
        return;
    }
    _errors.insert(key, error);
    // The text is made once, when the failure is recorded; a formatter set later does not change
    // texts already stored.
    _errorTexts.insert(key, describeFailure(key, error));
    if (key == pageLoadKey()) {
        ++_pageLoadFailuresInRow;
        _pageLoadFailedAtMs = appClock().nowUtcMs();
    }
    notifyListeners();
    if (key == pageLoadKey() && isOfflineFailure(error))
        reloadWhenConnectionReturns();
}

QString BaseViewModel::describeFailure(const QString &, const std::exception_ptr &error) const
{
    return formatter()(error);
}

bool BaseViewModel::failureStandsAlone() const
{
    return pageLoadFailed() && (!pageContentKnown() || isGoneFailure(exceptionFor(pageLoadKey())));
}

QString BaseViewModel::pageRetryNote() const
{
    if (_pageLoadFailuresInRow < 2)
        return {};
    const QString at = QDateTime::fromMSecsSinceEpoch(_pageLoadFailedAtMs).toLocalTime().toString(QStringLiteral("HH:mm"));
    return QStringLiteral("Lo intentamos de nuevo a las %1 y tampoco se pudo.").arg(at);
}

QString BaseViewModel::reloadWording(const QString &loadMessage)
{
    static const QList<std::pair<QString, QString>> leads{
        {QStringLiteral("No se pudo cargar"), QStringLiteral("No se pudo actualizar")},
        {QStringLiteral("No se pudieron cargar"), QStringLiteral("No se pudieron actualizar")},
        {QStringLiteral("No pudimos cargar"), QStringLiteral("No pudimos actualizar")},
    };
    // No lead is the beginning of another, so their order does not matter. mid() keeps whatever
    // follows the lead.
    for (const auto &[load, update] : leads)
        if (loadMessage.startsWith(load))
            return update + loadMessage.mid(load.size());
    return loadMessage;
}

Task<> BaseViewModel::reload()
{
    co_return;
}

void BaseViewModel::reloadWhenConnectionReturns()
{
    if (_disposed || !locator().isRegistered<ConnectionWatch>())
        return;
    ConnectionWatch &watch = locator().get<ConnectionWatch>();
    // Connected once however many loads fail offline, so one returned() signal starts one reload
    // rather than several.
    if (!_connectionWatch)
        _connectionWatch = connect(&watch, &ConnectionWatch::returned, this, &BaseViewModel::onConnectionReturned);
    watch.awaitReturn();
}

void BaseViewModel::onConnectionReturned()
{
    // The subscription serves a single return; a reload that fails offline again subscribes anew
    // through setErrorFor().
    disconnect(_connectionWatch);
    _connectionWatch = {};
    // The failure may have been cleared meanwhile, or another load may be running, and then no
    // second load is started.
    if (_disposed || !pageLoadFailed())
        return;
    // The local keeps the bytes alive until spawn() has copied them into a QString.
    const QByteArray where = QByteArray(metaObject()->className()) + ".reload";
    spawn(reload(), where.constData());
}

void BaseViewModel::clearErrorFor(const QString &key)
{
    // The page's failure taken away by the page itself: its load worked.
    if (key == pageLoadKey())
        _pageLoadFailuresInRow = 0;
    dropError(key);
}

void BaseViewModel::dropError(const QString &key)
{
    if (_errors.remove(key) > 0) {
        _errorTexts.remove(key);
        notifyListeners();
    }
}

Task<> BaseViewModel::runBusy(QString key, Task<> work, Rethrow rethrow)
{
    // Taken before the first suspension. It owns a share of the flag, so it can still be asked
    // once the model is destroyed.
    const auto guard = aliveGuard();
    // The failure goes while the work runs; whether the failures in a row
    // end is for its outcome to say.
    dropError(key);
    setBusyFor(key, true);
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        // Only stored here: the model may be gone by now, so nothing of it is touched before the
        // guard is checked.
        failure = std::current_exception();
    }
    // With the model gone the failure is dropped, even under Rethrow::Yes.
    if (!guard)
        co_return;
    // A request cancelled under it (its account signed out) is no failure to show.
    const bool cancelled = failure && isCancelledFailure(failure);
    // In a second failing page load, dropError() left the count at 1, setErrorFor() raises it to
    // 2, and the reset below is skipped because the error is present; pageRetryNote() then has
    // something to say. A cancelled load changes neither the count nor the success flag.
    if (failure && !cancelled)
        setErrorFor(key, failure);
    else if (!failure && key == pageLoadKey() && !hasErrorFor(key))
        _pageLoadSucceeded = true;
    // A load of the page that worked ends the failures in a row.
    if (key == pageLoadKey() && !cancelled && !hasErrorFor(key))
        _pageLoadFailuresInRow = 0;
    setBusyFor(key, false);
    // A cancellation is rethrown too, although no error was recorded for it.
    if (failure && rethrow == Rethrow::Yes)
        std::rethrow_exception(failure);
}

// Not coroutines: the stamped copy is gone before the caller's co_await
// suspends, so nothing built for the call lives across it (GCC 12).
Task<std::optional<DialogResponse>> BaseViewModel::askOnPage(DialogService &dialogs,
                                                             const DialogRequest &request) const
{
    DialogRequest stamped = request;
    stamped.asker = this;
    return dialogs.showDialog(std::move(stamped));
}

Task<std::optional<DialogResponse>> BaseViewModel::askOnPage(DialogService &dialogs, int type,
                                                             const DialogRequest &request) const
{
    DialogRequest stamped = request;
    stamped.asker = this;
    return dialogs.showCustomDialog(type, std::move(stamped));
}

void BaseViewModel::tellOnPage(QString message, QString title, std::optional<int> durationMs, QString buttonTitle,
                               std::function<void()> onButton) const
{
    if (locator().isRegistered<SnackbarService>())
        tellOnPage(locator().get<SnackbarService>(), std::move(message), std::move(title), durationMs,
                   std::move(buttonTitle), std::move(onButton));
}

void BaseViewModel::tellOnPage(SnackbarService &snackbars, QString message, QString title,
                               std::optional<int> durationMs, QString buttonTitle,
                               std::function<void()> onButton) const
{
    snackbars.showSnackbarFor(this, std::move(message), std::move(title), durationMs, std::move(buttonTitle),
                              std::move(onButton));
}

void BaseViewModel::notifyListeners()
{
    if (_disposed || _notifyPending)
        return;
    // Stays set until emitChanged() runs, so further calls before then post nothing more. Qt
    // discards the queued call if the model is destroyed first.
    _notifyPending = true;
    QMetaObject::invokeMethod(this, &BaseViewModel::emitChanged, Qt::QueuedConnection);
}

void BaseViewModel::emitChanged()
{
    // Cleared before the signal, so a slot that changes the model again gets a new notification
    // instead of losing it.
    _notifyPending = false;
    // dispose() may have run between the posting and this call.
    if (!_disposed)
        emit changed();
}

void BaseViewModel::dispose()
{
    if (_disposed)
        return;
    // Set first and never reset: from here on notifyListeners() posts nothing and
    // reloadWhenConnectionReturns() no longer subscribes.
    _disposed = true;
    disconnect(_connectionWatch);
    _connectionWatch = {};
    _alive.kill();
}

} // namespace core

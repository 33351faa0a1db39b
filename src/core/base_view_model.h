#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/dialog_service.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace core {

class SnackbarService;

// State holder behind every screen: busy flags and errors under named keys, a
// change notification coalesced to one per event-loop turn, and an alive guard
// for the coroutines it runs.
class APP_EXPORT BaseViewModel : public QObject
{
    Q_OBJECT

public:
    enum class Rethrow { No, Yes };

    explicit BaseViewModel(QObject *parent = nullptr);
    ~BaseViewModel() override;

    // The model's own key, used when no key is named.
    static QString modelKey() { return QStringLiteral("__model__"); }

    bool isBusy() const { return busy(modelKey()); }
    bool busy(const QString &key) const { return _busyKeys.contains(key); }
    bool anyBusy() const { return !_busyKeys.isEmpty(); }
    void setBusy(bool value) { setBusyFor(modelKey(), value); }
    void setBusyFor(const QString &key, bool value);

    bool hasError() const { return hasErrorFor(modelKey()); }
    bool hasErrorFor(const QString &key) const { return _errors.contains(key); }
    QString errorFor(const QString &key) const { return _errorTexts.value(key); }
    std::exception_ptr exceptionFor(const QString &key) const { return _errors.value(key); }
    void setErrorFor(const QString &key, std::exception_ptr error);
    void clearErrorFor(const QString &key);

    // Runs `work` with `key` busy. A failure is recorded as that key's error;
    // it is rethrown only when the caller asks for it. A load that records
    // its own failure under the page's key is no success either.
    Task<> runBusy(QString key, Task<> work, Rethrow rethrow = Rethrow::No);

    // ---- The page's load -----------------------------------------------------
    // The key the page's load records its busy state and failure under.
    virtual QString pageLoadKey() const { return modelKey(); }
    // Loads the page again (F5, "Reintentar", the connection coming back).
    // Pages that load from the server say how; the others do nothing.
    virtual Task<> reload();
    // The last load failed and no other is running: the page shows the
    // failure and a way to try again, never an empty list, a count or a name
    // it does not know.
    bool pageLoadFailed() const { return hasErrorFor(pageLoadKey()) && !busy(pageLoadKey()); }
    QString pageLoadError() const { return errorFor(pageLoadKey()); }
    // The page holds what it shows (its counts, switches and empty texts
    // came from the server): once a load under the page's key succeeded.
    // Pages that hold their content in parts (a week at a time) say so
    // themselves.
    virtual bool pageContentKnown() const { return _pageLoadSucceeded; }
    // The last load failed and the page holds nothing it received, or the
    // server answered that what it showed is gone (a record deleted
    // elsewhere, met by a reload): the failure stands alone, with nothing
    // beside it that would read as a fact and no action on what is gone.
    bool failureStandsAlone() const;
    // The page's load failed and what it shows stays from an earlier one: the
    // page says it could not be updated, over what it keeps.
    bool reloadFailed() const { return pageLoadFailed() && !failureStandsAlone(); }
    // How many loads of the page failed one after the other, the last one
    // included (0 once one works), and when the last of them failed (ms since
    // the epoch, on the application's clock).
    int pageLoadFailuresInRow() const { return _pageLoadFailuresInRow; }
    qint64 pageLoadFailedAtMs() const { return _pageLoadFailedAtMs; }
    // A load tried again that failed again: that it was tried, and when
    // ("Lo intentamos de nuevo a las 18:04 y tampoco se pudo."), so a retry
    // failing the same way does not look as if nothing happened. Empty after
    // a first failure.
    QString pageRetryNote() const;
    // Turns a failed load's message into that of a failed reload: "No se
    // pudo cargar la agenda." → "No se pudo actualizar la agenda.", "No se
    // pudieron cargar …" → "No se pudieron actualizar …". Any other text is
    // left as it is.
    static QString reloadWording(const QString &loadMessage);

    // ---- What the page says -------------------------------------------------
    // Every question and notice of a page goes through these, which name the
    // model as the one asking. While another page covers the model's page
    // (a patient opened with Ctrl+K over a note) they wait until it is on
    // screen again, and they are dropped when it leaves the stack first: a
    // covered page never speaks over the page on top. A model on no page
    // speaks at once.
    Task<std::optional<DialogResponse>> askOnPage(DialogService &dialogs, const DialogRequest &request) const;
    Task<std::optional<DialogResponse>> askOnPage(DialogService &dialogs, int type, const DialogRequest &request) const;
    // Through the application's snackbars; nothing when there are none.
    void tellOnPage(QString message, QString title = {}, std::optional<int> durationMs = {},
                    QString buttonTitle = {}, std::function<void()> onButton = {}) const;
    void tellOnPage(SnackbarService &snackbars, QString message, QString title = {},
                    std::optional<int> durationMs = {}, QString buttonTitle = {},
                    std::function<void()> onButton = {}) const;

    // Coalesced: many calls in one event-loop turn give one `changed` signal.
    void notifyListeners();

    bool isDisposed() const { return _disposed; }
    // Stops notifications and marks every running coroutine's guard dead.
    virtual void dispose();

    AliveToken::Guard aliveGuard() const { return _alive.guard(); }

    // How the error texts are made; the HTTP layer replaces it with its user texts.
    using ErrorFormatter = QString (*)(const std::exception_ptr &);
    static void setErrorFormatter(ErrorFormatter formatter);

signals:
    void changed();

protected:
    // The words a failure recorded under `key` is shown in: the
    // application's, unless a page knows better what its failure means.
    virtual QString describeFailure(const QString &key, const std::exception_ptr &error) const;

private:
    void emitChanged();
    void dropError(const QString &key);
    // A load that failed for want of a connection runs again by itself once
    // the server can be reached (when the application has a connection watch).
    void reloadWhenConnectionReturns();
    void onConnectionReturned();

    QSet<QString> _busyKeys;
    QHash<QString, std::exception_ptr> _errors;
    QHash<QString, QString> _errorTexts;
    bool _notifyPending = false;
    bool _disposed = false;
    bool _pageLoadSucceeded = false;
    int _pageLoadFailuresInRow = 0;
    qint64 _pageLoadFailedAtMs = 0;
    QMetaObject::Connection _connectionWatch;
    AliveToken _alive;
};

} // namespace core

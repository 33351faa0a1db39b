/*
 * Turns the upload queue's lists of unfinished, stuck and lost recordings into one card a session,
 * and carries the user's retry or discard back to the queue by session id. Nothing from the lists
 * is kept here: cards() reads them afresh on each call, and the queue's changed signal is passed
 * on to the listeners. The work that waits runs as coroutines, so discard() has to check that the
 * model still lives before it touches members again.
 */
#include "ui/views/recording/pending_uploads/pending_uploads_view_model.h"
#include "core/discard_question.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/recording/tramo_upload_queue_service.h"

#include <algorithm>

#include <QSet>

// Dialogs are optional: when none are registered the pointer stays null, and discard() stops at
// its check for it.
PendingUploadsViewModel::PendingUploadsViewModel(QObject *parent)
    : PendingUploadsViewModel(core::locator().get<TramoUploadQueueService>(),
                              core::locator().get<core::NavigationService>(),
                              core::locator().isRegistered<core::DialogService>()
                                  ? &core::locator().get<core::DialogService>()
                                  : nullptr,
                              parent)
{
}

PendingUploadsViewModel::PendingUploadsViewModel(TramoUploadQueueService &queue, core::NavigationService &navigation,
                                                 core::DialogService *dialogs, QObject *parent)
    : core::BaseViewModel(parent), _queue(queue), _navigation(navigation), _dialogs(dialogs)
{
    _listener = connect(&_queue, &TramoUploadQueueService::changed, this, [this] { notifyListeners(); });
}

PendingUploadsViewModel::~PendingUploadsViewModel()
{
    // QObject's own destructor would cut the connection only after this class and BaseViewModel
    // are gone. After dispose() this second disconnect does nothing.
    QObject::disconnect(_listener);
}

void PendingUploadsViewModel::initialise()
{
    if (_initialised)
        return;
    // Set before the refresh starts, so a second call during the wait does not start another.
    _initialised = true;
    core::spawn(refresh(), "PendingUploadsViewModel.refresh");
}

core::Task<> PendingUploadsViewModel::refresh()
{
    // Named first: GCC 12 mishandles temporaries inside a co_await expression.
    const QString key = refreshKey();
    core::Task<> work = _queue.recoverPendingSessions();
    co_await runBusy(key, std::move(work));
}

QList<PendingUploadCardVm> PendingUploadsViewModel::cards() const
{
    QList<PendingUploadCardVm> cards;
    // The order of these loops decides which card a session keeps, since the first one wins below:
    // a session both pending and in lostAudio() shows only its pending card.
    for (const models::PendingSessionUpload &upload : _queue.pendingSessions())
        cards.append(PendingUploadCardVm::from(upload));
    for (const models::BlockedRecording &recording : _queue.blockedRecordings())
        cards.append(PendingUploadCardVm::fromBlocked(recording));
    for (const models::RecordingAwaitingKey &recording : _queue.recordingsAwaitingKey())
        cards.append(PendingUploadCardVm::fromAwaitingKey(recording));
    for (const models::SessionGoneRecording &recording : _queue.recordingsGoneFromServer())
        cards.append(PendingUploadCardVm::fromSessionGone(recording));
    for (const models::UnreadableRecording &recording : _queue.unreadableRecordings())
        cards.append(PendingUploadCardVm::fromUnreadable(recording));
    for (const models::LostAudioNotice &notice : _queue.lostAudio())
        cards.append(PendingUploadCardVm::fromLostAudio(notice));
    // One card a session: a session still finishing is listed as such, and
    // what it lost is told once it is done.
    QSet<QString> listed;
    cards.removeIf([&listed](const PendingUploadCardVm &card) {
        // Looked up before the insert; the other way round every card would count as a repeat and
        // be removed.
        const bool again = listed.contains(card.upload.sesionId);
        listed.insert(card.upload.sesionId);
        return again;
    });
    return cards;
}

QString PendingUploadsViewModel::summaryLabel() const
{
    // Counted after repeats are dropped, so the number matches the cards. Zero takes the plural
    // form.
    const qsizetype count = cards().size();
    if (count == 1)
        return QStringLiteral("1 sesión por procesar");
    return QString::number(count) + QStringLiteral(" sesiones por procesar");
}

// Taken by value: the coroutine keeps its own copy, which outlives the caller's card if the list
// is rebuilt meanwhile.
core::Task<> PendingUploadsViewModel::retry(models::PendingSessionUpload upload)
{
    co_await _queue.retrySession(upload.sesionId);
}

core::Task<> PendingUploadsViewModel::discard(models::PendingSessionUpload upload)
{
    // A loss already told needs no question: the therapist has read it.
    const QList<models::LostAudioNotice> told = _queue.lostAudio();
    if (std::any_of(told.begin(), told.end(),
                    [&](const models::LostAudioNotice &n) { return n.sesionId == upload.sesionId; })) {
        _queue.dismissLostAudio(upload.sesionId);
        co_return;
    }
    if (!_dialogs)
        co_return;
    // Taken before the wait, because the model may be destroyed while the question is open.
    const auto alive = aliveGuard();
    const QList<models::SessionGoneRecording> gone = _queue.recordingsGoneFromServer();
    // Settled before asking, so the wording and the deletion below follow the same case even if
    // the queue changes meanwhile.
    const bool serverGone = std::any_of(gone.begin(), gone.end(), [&](const models::SessionGoneRecording &g) {
        return g.sesionId == upload.sesionId;
    });
    const core::DialogRequest request = core::DiscardQuestion::request(
        QStringLiteral("¿Descartar esta grabación?"),
        QStringLiteral("Se va a borrar de esta compu el audio de la sesión de ") + upload.pacienteNombre
            + (serverGone ? QStringLiteral(". El servidor ya no tiene esta sesión, y una vez borrado el audio no se "
                                           "puede recuperar.")
                          : QStringLiteral(". No se puede abrir ni procesar, y una vez borrado no se puede recuperar.")),
        QStringLiteral("Cancelar"));
    const std::optional<core::DialogResponse> answer = co_await askOnPage(*_dialogs, request);
    // The guard comes first, as _queue may only be used while the model lives. No answer counts as
    // a refusal.
    if (!alive || !answer || !answer->confirmed)
        co_return;
    if (serverGone)
        co_await _queue.discardGoneRecording(upload.sesionId);
    else
        co_await _queue.discardUnreadable(upload.sesionId);
}

void PendingUploadsViewModel::back()
{
    _navigation.backFrom(this);
}

void PendingUploadsViewModel::dispose()
{
    // Cut before the base is disposed, so a late change in the queue cannot notify through a
    // disposed model.
    QObject::disconnect(_listener);
    core::BaseViewModel::dispose();
}

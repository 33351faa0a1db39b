#include "ui/views/recording/pending_uploads/pending_uploads_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/recording/tramo_upload_queue_service.h"

PendingUploadsViewModel::PendingUploadsViewModel(QObject *parent)
    : PendingUploadsViewModel(core::locator().get<TramoUploadQueueService>(),
                              core::locator().get<core::NavigationService>(), parent)
{
}

PendingUploadsViewModel::PendingUploadsViewModel(TramoUploadQueueService &queue, core::NavigationService &navigation,
                                                 QObject *parent)
    : core::BaseViewModel(parent), _queue(queue), _navigation(navigation)
{
    _listener = connect(&_queue, &TramoUploadQueueService::changed, this, [this] { notifyListeners(); });
}

PendingUploadsViewModel::~PendingUploadsViewModel()
{
    QObject::disconnect(_listener);
}

void PendingUploadsViewModel::initialise()
{
    if (_initialised)
        return;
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
    for (const models::PendingSessionUpload &upload : _queue.pendingSessions())
        cards.append(PendingUploadCardVm::from(upload));
    return cards;
}

QString PendingUploadsViewModel::summaryLabel() const
{
    const qsizetype count = cards().size();
    if (count == 1)
        return QStringLiteral("1 sesión por procesar");
    return QString::number(count) + QStringLiteral(" sesiones por procesar");
}

core::Task<> PendingUploadsViewModel::retry(models::PendingSessionUpload upload)
{
    co_await _queue.retrySession(upload.sesionId);
}

void PendingUploadsViewModel::back()
{
    _navigation.back();
}

void PendingUploadsViewModel::dispose()
{
    QObject::disconnect(_listener);
    core::BaseViewModel::dispose();
}

#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/views/recording/pending_uploads/pending_upload_card_vm.h"

#include <QList>
#include <QMetaObject>

class TramoUploadQueueService;

namespace core {
class NavigationService;
}

// "Sesiones pendientes de procesar": every recorded session whose audio is
// not fully processed, rebuilt from the upload queue on each of its changes.
// Holds no state of its own.
class APP_EXPORT PendingUploadsViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString refreshKey() { return QStringLiteral("refresh"); }

    // The queue and navigation of the service locator.
    explicit PendingUploadsViewModel(QObject *parent = nullptr);
    PendingUploadsViewModel(TramoUploadQueueService &queue, core::NavigationService &navigation,
                            QObject *parent = nullptr);
    ~PendingUploadsViewModel() override;

    // Runs once when the screen is ready: the first refresh.
    void initialise();
    // Rebuilds and resumes every unfinished session from disk.
    core::Task<> refresh();
    QList<PendingUploadCardVm> cards() const;
    bool isEmpty() const { return cards().isEmpty(); }
    QString summaryLabel() const;
    core::Task<> retry(models::PendingSessionUpload upload);
    void back();
    void dispose() override;

private:
    TramoUploadQueueService &_queue;
    core::NavigationService &_navigation;
    QMetaObject::Connection _listener;
    bool _initialised = false;
};

#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/views/recording/pending_uploads/pending_upload_card_vm.h"

#include <QList>
#include <QMetaObject>

class TramoUploadQueueService;

namespace core {
class DialogService;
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

    // The queue, navigation and dialogs of the service locator.
    explicit PendingUploadsViewModel(QObject *parent = nullptr);
    // Without dialogs a discard is never confirmed, so nothing is discarded.
    PendingUploadsViewModel(TramoUploadQueueService &queue, core::NavigationService &navigation,
                            core::DialogService *dialogs = nullptr, QObject *parent = nullptr);
    ~PendingUploadsViewModel() override;

    // Runs once when the screen is ready: the first refresh.
    void initialise();
    // Rebuilds and resumes every unfinished session from disk.
    core::Task<> refresh();
    core::Task<> reload() override { return refresh(); }
    // One card per pending session, then one per recording that cannot be
    // opened.
    QList<PendingUploadCardVm> cards() const;
    bool isEmpty() const { return cards().isEmpty(); }
    QString summaryLabel() const;
    core::Task<> retry(models::PendingSessionUpload upload);
    // Asks first, then deletes a recording whose audio cannot be opened.
    core::Task<> discard(models::PendingSessionUpload upload);
    void back();
    void dispose() override;

private:
    TramoUploadQueueService &_queue;
    core::NavigationService &_navigation;
    core::DialogService *_dialogs;
    QMetaObject::Connection _listener;
    bool _initialised = false;
};

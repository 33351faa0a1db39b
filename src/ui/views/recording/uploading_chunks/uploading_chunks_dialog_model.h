#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/dialog_service.h"
#include "core/scheduler.h"
#include "models/recording/audio_place.h"

#include <QList>

#include <QMetaObject>

#include <optional>

class ConnectivityService;
class TramoUploadQueueService;
struct TramoUpload;

// The logic of "Procesando audio": follows the upload queue after a recording
// ends, shows how many of the missing tramos are processed, tells a lost
// connection apart, lets the therapist continue in the background and
// answers by itself once nothing is left to send (also when the server says
// the session is gone). It answers exactly once.
class APP_EXPORT UploadingChunksDialogModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr qint64 kProbeIntervalMs = 4000;

    // The queue, connectivity and scheduler of the service locator.
    UploadingChunksDialogModel(int total, core::DialogCompleter completer, QObject *parent = nullptr);
    UploadingChunksDialogModel(int total, core::DialogCompleter completer, TramoUploadQueueService &queue,
                               ConnectivityService *connectivity, core::Scheduler &scheduler,
                               QObject *parent = nullptr);
    ~UploadingChunksDialogModel() override;

    int total() const { return _total; }
    int uploaded() const;
    bool sinConexion() const;
    std::optional<double> progress() const;
    std::optional<double> barValue() const;
    QString progressLabel() const;
    // The recording's minutes sent and all its minutes, counted as the
    // recording page counts them ("4 de 5"), and the bar's share of them:
    // what the dialog shows, so that it and the page behind it say the same.
    int sentMinutes() const;
    int sessionMinutes() const;
    QString minutesLabel() const;
    std::optional<double> minutesBarValue() const;
    // Where the audio still to send waits.
    AudioPlace audioPlace() const;
    // Where the unsent tramos of `items` keep their audio: their files, or
    // only memory (a tramo the disk did not take carries its bytes).
    static AudioPlace unsentAudioPlace(const QList<TramoUpload> &items);
    bool canContinueInBackground() const;
    bool isClosed() const { return _closed; }
    bool isProbing() const { return _probing; }
    bool probeOffline() const { return _probeOffline; }

    // Run once when the dialog is shown.
    void start();
    core::Task<> refreshConnectivity();
    void continueInBackground();
    void dispose() override;

private:
    void _onQueue();
    void _close(bool confirmed);

    int _total;
    core::DialogCompleter _completer;
    TramoUploadQueueService &_queue;
    ConnectivityService *_connectivity;
    core::Scheduler &_scheduler;
    QMetaObject::Connection _listener;
    core::TimerHandle _timer;
    bool _closed = false;
    bool _disposed = false;
    bool _probing = false;
    bool _probeOffline = false;
    bool _started = false;
};

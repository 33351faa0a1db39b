#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The host program's capture of microphone and system audio, mixed to 16 kHz
// mono PCM. Host and application share one process, so the method channel and
// the event channel of the pair are one in-process interface; the names stay
// for logs and tests.
class APP_EXPORT CallAudioChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kControlChannel = "halvora/windows_call_audio/control";
    static constexpr const char *kStreamChannel = "halvora/windows_call_audio/stream";

    using QObject::QObject;
    ~CallAudioChannel() override = default;

    // "start" {"captureSystemAudio": bool}, "stop", "pause", "resume",
    // "setSystemAudioEnabled" {"enabled": bool}: answered true. A method the
    // host does not know answers nullopt ("not implemented"); a failing host
    // throws.
    virtual core::Task<std::optional<bool>> invoke(QString method, QVariantMap arguments) = 0;
    // Attaches the application as the listener of the PCM events.
    virtual void listen() = 0;
    // Detaches it; blocks produced meanwhile are dropped.
    virtual void cancel() = 0;

signals:
    // One block of PCM (640 bytes every 20 ms), on the UI thread, in order.
    void pcm(QByteArray block);
};

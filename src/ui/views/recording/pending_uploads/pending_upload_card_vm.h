#pragma once

#include "app_export.h"
#include "models/recording/blocked_recording.h"
#include "models/recording/lost_audio_notice.h"
#include "models/recording/pending_session_upload.h"
#include "models/recording/recording_awaiting_key.h"
#include "models/recording/session_gone_recording.h"
#include "models/recording/unreadable_recording.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/status_chip_tone.h"

#include <QString>

#include <optional>

// One card of the pending uploads screen, derived from one pending session on
// every rebuild.
struct APP_EXPORT PendingUploadCardVm {
    models::PendingSessionUpload upload;
    QString initials;
    QString statusLabel;
    StatusChipTone tone = StatusChipTone::neutral;
    AppIcon icon;
    QString when;
    std::optional<QString> duration;
    QString progressLabel;
    // None: an indeterminate bar.
    std::optional<double> progress;
    std::optional<QString> hint;
    bool canRetry = false;
    // A recording whose audio cannot be opened: no progress to show, and the
    // only thing left to do is to discard it.
    bool showProgress = true;
    bool canDiscard = false;
    // The discard button's words: a notice that only has to be read is
    // "Entendido".
    QString discardLabel = QStringLiteral("Descartar");

    static PendingUploadCardVm from(const models::PendingSessionUpload &upload);
    static PendingUploadCardVm fromUnreadable(const models::UnreadableRecording &recording);
    static PendingUploadCardVm fromAwaitingKey(const models::RecordingAwaitingKey &recording);
    static PendingUploadCardVm fromBlocked(const models::BlockedRecording &recording);
    static PendingUploadCardVm fromLostAudio(const models::LostAudioNotice &notice);
    static PendingUploadCardVm fromSessionGone(const models::SessionGoneRecording &recording);
    // "45 s", "2 min", "2 min 5 s".
    static QString lengthOf(int seconds);

    // Initials of a name: its first two words' first characters, upper-cased.
    static QString initialsOf(const QString &name);
    static QString statusLabelOf(models::PendingUploadStatus status);
    static StatusChipTone toneOf(models::PendingUploadStatus status);
    static AppIcon iconOf(models::PendingUploadStatus status);
    static std::optional<QString> hintOf(models::PendingUploadStatus status);
    static bool canRetryOf(models::PendingUploadStatus status);
    // "Sesión pendiente", or the start on the clinic's wall clock: "Lun 5 ene · 09:05".
    static QString whenOf(const std::optional<core::Instant> &startedAt);
    // Recorded minutes, rounded up ("2 min" for 61 s); none under one second.
    static std::optional<QString> durationOf(const std::optional<int> &duracionGrabadaSeg);
};

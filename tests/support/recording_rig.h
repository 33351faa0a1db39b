#pragma once

// The recording screen's model against the stand-in back-end over loopback,
// on virtual time: the upload rig's queue and store, a capture service on the
// fake host channel, the privacy lock on a signed-in fake session, the
// application lifecycle, and a window holding a page stack and the overlay
// host, so the model's dialogs are real and answered by the test.

#include "core/app_lifecycle.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "fakes/fake_call_audio_channel.h"
#include "fakes/fake_device_authenticator.h"
#include "fakes/fake_privacy_session.h"
#include "fakes/fake_recorder.h"
#include "fakes/fake_wake_lock.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/audio_capture_service.h"
#include "services/recording/live_activity_service.h"
#include "services/session/privacy_lock_service.h"
#include "support/upload_rig.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_data.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_model.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace testing_support {

struct RecordingRig {
    RecordingRig()
    {
        // A recording may run past 90 minutes of virtual time: a token that outlives it.
        upload.server.tokens().setAccessLifetimeSeconds(4 * 3600);
        upload.api->client().addInterceptor(std::make_unique<BearerInterceptor>(devAccessToken(upload.server)));
        AudioCaptureService::Collaborators c;
        c.hostChannel = &host;
        c.scheduler = &upload.clock;
        c.clock = &upload.clock;
        c.wakeLock = &wakeLock;
        c.recordError = [](const QString &, const QString &) {};
        capture = std::make_unique<AudioCaptureService>(std::move(c));
        pacientes = std::make_unique<PacientesApiService>(*upload.api);

        auto session = std::make_unique<FakePrivacySession>(privacyState);
        privacy = std::make_unique<PrivacyLockService>(
            std::move(session), std::make_unique<FakeDeviceAuthenticator>(authScript), upload.clock, upload.clock);
        privacyState->signIn();
        // The host's microphone keeps talking while virtual time moves (one
        // sample a second, so the stall guard stays content), as a real one does.
        micAlive = upload.clock.every(1000, [this] {
            if (keepMicAlive && host.capturing() && !host.paused())
                host.sendBlock(QByteArray(2, '\0'));
        });

        window.resize(900, 700);
        stack = new QStackedWidget(&window);
        stack->setGeometry(window.rect());
        navigation.setPageFactory([this](const QString &path, const QVariant &arguments) -> QWidget * {
            opened.append(path);
            openedArguments.append(arguments);
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page:") + path);
            return page;
        });
        navigation.attach(stack);
        navigation.clearStackAndShow(QStringLiteral("/today-view"));
        start(navigation.navigateTo(QStringLiteral("/session-recording-view")));
        opened.clear();
        openedArguments.clear();
        host_ = new core::OverlayHost(&window, &navigation);
        host_->setGeometry(window.rect());
        dialogs.attach(host_);
        dialogs.registerCustomDialogBuilders(
            {{int(DialogType::uploadingChunks),
              [this](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                  uploadingShown.append(uploadingChunksTotalIn(request.data));
                  auto *model = new UploadingChunksDialogModel(uploadingChunksTotalIn(request.data), completer,
                                                               *upload.queue, nullptr, upload.clock);
                  return new UploadingChunksDialog(request, std::move(completer), model);
              }}});
        window.show();
    }

    ~RecordingRig()
    {
        micAlive.cancel();
        model.reset();
        spinUntil([] { return false; }, 20);
    }

    SessionRecordingViewModel::Services services()
    {
        SessionRecordingViewModel::Services s;
        s.navigation = &navigation;
        s.dialogs = &dialogs;
        s.sesiones = upload.sesiones.get();
        s.pacientes = pacientes.get();
        s.queue = upload.queue.get();
        s.store = upload.store.get();
        s.capture = capture.get();
        s.privacyLock = privacy.get();
        s.liveActivity = &liveActivity;
        s.window = nullptr;
        s.lifecycle = &lifecycle;
        s.scheduler = &upload.clock;
        s.clock = &upload.clock;
        s.emulator = [this] { return &emulator; };
        return s;
    }

    SessionRecordingViewModel &make(SessionRecordingViewModel::Args args = {})
    {
        model = std::make_unique<SessionRecordingViewModel>(std::move(args), services());
        return *model;
    }

    // Makes the model and runs its start until the recording runs (or fails).
    SessionRecordingViewModel &started(SessionRecordingViewModel::Args args = {})
    {
        make(std::move(args));
        upload.finish(model->start());
        return *model;
    }

    // `seconds` of live audio in the host's 640-byte blocks.
    void feed(double seconds, bool voice = true)
    {
        const QByteArray pcm = pcmOf(seconds, voice);
        SessionRecordingViewModel *target = shown ? shown : model.get();
        for (qsizetype at = 0; at < pcm.size(); at += 640)
            target->onPcm(pcm.mid(at, 640));
    }

    // A WAV file of `seconds` of voice in the rig's temporary folder.
    QString wavFile(double seconds, const QString &name = QStringLiteral("sesion grabada.wav"))
    {
        const QString path = upload.dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(wavOf(pcmOf(seconds)));
        return path;
    }

    QWidget *basicDialog() const { return window.findChild<QWidget *>(QStringLiteral("dialog-basic-content")); }
    QString dialogText(const char *name) const
    {
        auto *label = window.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    QString buttonText(const char *name) const
    {
        auto *button = window.findChild<QPushButton *>(QString::fromLatin1(name));
        return button ? button->text() : QString();
    }
    // Waits (moving virtual time) for a plain dialog and answers it.
    bool answer(bool confirmed)
    {
        if (!upload.drive([&] { return basicDialog() != nullptr; }, 10'000))
            return false;
        window.findChild<QPushButton *>(confirmed ? QStringLiteral("dialog-main") : QStringLiteral("dialog-secondary"))
            ->click();
        return spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return basicDialog() == nullptr;
        });
    }

    UploadRig upload;
    FakeCallAudioChannel host{&upload.clock};
    FakeWakeLock wakeLock;
    std::unique_ptr<AudioCaptureService> capture;
    std::unique_ptr<PacientesApiService> pacientes;
    std::shared_ptr<FakePrivacySession::State> privacyState = std::make_shared<FakePrivacySession::State>();
    std::shared_ptr<FakeDeviceAuthenticator::Script> authScript = std::make_shared<FakeDeviceAuthenticator::Script>();
    std::unique_ptr<PrivacyLockService> privacy;
    LiveActivityService liveActivity;
    core::AppLifecycle lifecycle;
    QWidget window;
    QStackedWidget *stack = nullptr;
    core::NavigationService navigation;
    core::OverlayHost *host_ = nullptr;
    core::DialogService dialogs;
    QStringList opened;
    QList<QVariant> openedArguments;
    QList<int> uploadingShown;
    FileSesionEmulatorService emulator{{&upload.clock, &upload.clock, nullptr}};
    std::unique_ptr<SessionRecordingViewModel> model;
    // A model handed to a screen (which owns it).
    SessionRecordingViewModel *shown = nullptr;
    bool keepMicAlive = true;
    core::TimerHandle micAlive;
};

} // namespace testing_support

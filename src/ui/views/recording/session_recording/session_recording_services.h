#pragma once

#include "app_export.h"

#include <functional>

class AudioCaptureService;
class AuthService;
class CurrentRouteService;
class DesktopWindowService;
class FileSesionEmulatorService;
class LiveActivityService;
class PacientesApiService;
class PrivacyLockService;
class SesionesApiService;
class SessionAudioStore;
class TramoUploadQueueService;

namespace core {
class AppLifecycle;
class Clock;
class DialogService;
class NavigationService;
class Scheduler;
} // namespace core

// Everything the recording screen's model talks to; `fromLocator` fills it
// from the service locator, tests hand in their own.
struct APP_EXPORT SessionRecordingServices {
    core::NavigationService *navigation = nullptr;
    core::DialogService *dialogs = nullptr;
    SesionesApiService *sesiones = nullptr;
    PacientesApiService *pacientes = nullptr;
    TramoUploadQueueService *queue = nullptr;
    SessionAudioStore *store = nullptr;
    AudioCaptureService *capture = nullptr;
    PrivacyLockService *privacyLock = nullptr; // none: nothing to tell
    LiveActivityService *liveActivity = nullptr;
    DesktopWindowService *window = nullptr;    // none: no mini window
    core::AppLifecycle *lifecycle = nullptr;   // none: no resume check, no close question
    AuthService *auth = nullptr;               // none: no session whose end stops the recording
    CurrentRouteService *routes = nullptr;     // none: nothing asks before the page goes
    core::Scheduler *scheduler = nullptr;
    const core::Clock *clock = nullptr;
    // Made on first use (file sessions only).
    std::function<FileSesionEmulatorService *()> emulator;

    static SessionRecordingServices fromLocator();
};

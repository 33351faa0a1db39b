/*
 * Collects the services the recording model works with from the global locator into one struct of
 * plain pointers. Required services are fetched directly, while optional ones are looked up first
 * and left null when they are not registered. The struct owns nothing, so its pointers are good
 * only as long as the locator's objects live.
 */
#include "ui/views/recording/session_recording/session_recording_services.h"

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/audio_capture_service.h"
#include "services/recording/file_sesion_emulator_service.h"
#include "services/recording/live_activity_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/auth_service.h"
#include "services/session/privacy_lock_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_window_service.h"

SessionRecordingServices SessionRecordingServices::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    SessionRecordingServices services;
    services.navigation = &locator.get<core::NavigationService>();
    services.dialogs = &locator.get<core::DialogService>();
    services.sesiones = &locator.get<SesionesApiService>();
    services.pacientes = &locator.get<PacientesApiService>();
    services.queue = &locator.get<TramoUploadQueueService>();
    services.store = &locator.get<SessionAudioStore>();
    services.capture = &locator.get<AudioCaptureService>();
    // From here to the routes, registration is checked before get() and a missing service becomes
    // null, so users of these fields must test them first.
    services.privacyLock =
        locator.isRegistered<PrivacyLockService>() ? &locator.get<PrivacyLockService>() : nullptr;
    services.liveActivity =
        locator.isRegistered<LiveActivityService>() ? &locator.get<LiveActivityService>() : nullptr;
    services.window = locator.isRegistered<DesktopWindowService>() ? &locator.get<DesktopWindowService>() : nullptr;
    services.lifecycle = locator.isRegistered<core::AppLifecycle>() ? &locator.get<core::AppLifecycle>() : nullptr;
    services.auth = locator.isRegistered<AuthService>() ? &locator.get<AuthService>() : nullptr;
    services.routes = locator.isRegistered<CurrentRouteService>() ? &locator.get<CurrentRouteService>() : nullptr;
    // Required again, with no check: both must be registered before this runs.
    services.scheduler = &locator.get<core::Scheduler>();
    services.clock = &locator.get<core::Clock>();
    // Looks the emulator up when called, not now, so a recording that never uses it does not ask
    // the locator for it. The lambda captures nothing and does not depend on this function's local
    // reference.
    services.emulator = [] { return &core::locator().get<FileSesionEmulatorService>(); };
    return services;
}

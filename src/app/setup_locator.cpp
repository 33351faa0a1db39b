/*
 * Registers how each platform layer and service is made, under the type by which the rest of the
 * program asks for it. The entries are factories that run on first request, and a factory fetches
 * what it needs from the locator, so asking for one service builds the chain beneath it. The order
 * of registration therefore does not matter as long as nothing is requested before setup ends, but
 * two factories must not need each other while building. Values that change while the program
 * runs, such as the user id and access token, are passed as functions and read when needed.
 */
#include "app/setup_locator.h"
#include "ui/widgets/common/app_date_picker.h"

#include "app/app_shell_services.h"

#include "config/app_settings.h"
#include "core/app_time.h"
#include "firebase/rest_firebase_auth.h"
#include "platform/browser_web_auth_session.h"
#include "platform/url_launcher.h"
#include "services/account/notification_preferences_service.h"
#include "services/account/dispositivos_api_service.h"
#include "services/account/push_notification_service.h"
#include "platform/local_notifications.h"
#include "platform/messaging_handle.h"
#include "firebase/firebase_app.h"
#include "routing/navigator_state_extension.h"
#include "services/session/privacy_lock_service.h"
#include "platform/chunked_secure_store.h"
#include "platform/keychain_secure_store.h"
#include "services/session/account_setup_api_service.h"
#include "services/account/colleague_invite_service.h"
#include "services/account/creditos_api_service.h"
#include "services/account/cuenta_api_service.h"
#include "services/account/suscripcion_api_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_draft_store.h"
#include "services/chat/chat_realtime_service.h"
#include "services/chat/chat_session_service.h"
#include "services/chat/chat_state_service.h"
#include "platform/transport_hub_negotiate_client.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "platform/clipboard.h"
#include "platform/date_picker.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/assistant/consultas_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "app/app_shell_services.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/patient_side/intake_draft_store.h"
#include "services/notes/secciones_sin_guardar_store.h"
#include "services/patient_side/mis_sesion_api_service.h"
#include "services/shell/connectivity_service.h"
#include "services/shell/current_route_service.h"
#include "services/notes/nota_generacion_watcher_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/session/post_auth_router.h"
#include "services/notes/sesiones_api_service.h"
#include "core/app_lifecycle.h"
#include "core/bottom_sheet_service.h"
#include "core/clock.h"
#include "core/connection_watch.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/qt_window_manager.h"
#include "platform/system_wake_lock.h"
#include "platform/system_device_zone.h"
#include "platform/settings_preferences.h"
#include "services/recording/audio_capture_service.h"
#include "services/shell/crash_reporting_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/shell/desktop_window_service.h"
#include "services/recording/session_audio_store.h"
#include "platform/clipboard.h"
#include "platform/desktop_pickers.h"
#include "platform/audio_module_recorder.h"
#include "services/notes/nota_imagenes_service.h"
#include "platform/share_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/dictado_hub_service.h"
#include "services/recording/dictado_service.h"
#include "services/recording/file_sesion_emulator_service.h"
#include "services/recording/live_activity_service.h"
#include "services/recording/session_launch_service.h"
#include "ui/dialogs/dialog_type.h"
#include "services/recording/tramo_upload_queue_service.h"

namespace {

// The locator's negotiation client, which every hub shares; the locator
// keeps it for the life of the process.
std::shared_ptr<platform::HubNegotiateClient> hubNegotiator()
{
    // The deleter does nothing because the locator owns the client. With the usual deleter, the
    // last hub to let go of its pointer would delete an object the locator still holds. The first
    // call here also makes the client, through its factory.
    return std::shared_ptr<platform::HubNegotiateClient>(&core::locator().get<platform::HubNegotiateClient>(),
                                                         [](platform::HubNegotiateClient *) {});
}

// Turns a navigation task that yields a QVariant into one that yields nothing, for core::spawn,
// and drops the result. The task is taken by value, so it lives in this coroutine's frame until
// the wait is over.
core::Task<> awaitPushPage(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// The push service over the platform's messaging layer (none on the desktop)
// and the application's navigation, chat store and staff agenda. A
// notification's screen opens because the person clicked it.
PushNotificationService *createPushNotificationService()
{
    // Two kinds of dependency are set below. Those taken with get here are built together with the
    // push service, while the ones inside lambdas are looked up again at each call, so making the
    // push service does not by itself make the chat store, the staff agenda or the navigation
    // service.
    core::ServiceLocator &locator = core::locator();
    PushNotificationService::Dependencies d;
    d.api = &locator.get<DispositivosApiService>();
    d.messaging = platform::MessagingHandle::platformInstance();
    d.localNotifications = platform::LocalNotifications::platformInstance();
    d.scheduler = &locator.get<core::Scheduler>();
    d.lifecycle = &locator.get<core::AppLifecycle>();
    // Asked at the time of the call, so a Firebase application created after the push service is
    // still seen.
    d.firebaseInitialized = [] { return FirebaseApp::exists(); };
    d.openChatThread = [](QString conversationId) {
        core::NavigationService &navigation = core::locator().get<core::NavigationService>();
        // Without a page there is nothing to open the chat on. The exception is thrown before
        // anything is spawned, so it reaches the push service directly from this callback instead
        // of ending up inside a detached task.
        if (!navigation.currentPage())
            throw std::runtime_error("the page stack is not shown yet");
        // The navigation call takes an optional id, so the plain string is wrapped first; even an
        // empty string would count as a value that is present.
        const std::optional<QString> id = conversationId;
        // Spawned and not awaited, so the callback returns without waiting for the page's result.
        // The text passed along names the task.
        core::spawn(awaitPushPage(NavigatorStateExtension(navigation, core::Asker::person).navigateToChatThreadView({}, id)),
                    "PushNotificationService.openChatThread");
    };
    d.openBookingRequests = [] {
        // The navigation service is looked up on each click, and Asker::person marks the request
        // as made by the user and not by the program.
        NavigatorStateExtension navigation(core::locator().get<core::NavigationService>(), core::Asker::person);
        core::spawn(awaitPushPage(navigation.navigateToBookingRequestView()), "PushNotificationService.openBookingRequests");
    };
    d.openSessionNote = [](QString sesionId) {
        NavigatorStateExtension navigation(core::locator().get<core::NavigationService>(), core::Asker::person);
        // Wrapped for the same reason as the conversation id above: the route takes an optional.
        const std::optional<QString> id = sesionId;
        core::spawn(awaitPushPage(navigation.navigateToSessionNoteView(id)), "PushNotificationService.openSessionNote");
    };
    // The refresh is handed back to the push service and not spawned here, so the caller decides
    // how to wait for it. The first call may build the chat store and, under it, the chat API
    // service.
    d.refreshChatInbox = [] { return core::locator().get<ChatStateService>().refreshInbox(); };
    d.visibleConversationId = [] { return core::locator().get<ChatStateService>().visibleConversationId(); };
    d.refreshPendingRequests = [] { return core::locator().get<StaffAgendaService>().refreshPendingRequests(); };
    return new PushNotificationService(std::move(d));
}

} // namespace

// A coroutine with no co_await in its body: once it starts it makes all the registrations in one
// go, with no point at which other code could see half of them. Nothing should ask the locator for
// these types before it has finished.
core::Task<> setupLocator()
{
    core::ServiceLocator &locator = core::locator();

    // Platform layers: what the services below read time, timers, the
    // computer's zone, the application's lifecycle and the window from.
    locator.registerLazySingleton<core::Clock>([] { return new core::SystemClock; });
    // Registered under the abstract type, as are the other platform entries with a separate
    // implementation. Services ask for core::Scheduler and never name QtScheduler, so another
    // implementation can be put in by changing this one entry.
    locator.registerLazySingleton<core::Scheduler>([] { return new core::QtScheduler; });
    locator.registerLazySingleton<platform::DeviceZone>([] { return new platform::SystemDeviceZone; });
    locator.registerLazySingleton<platform::Preferences>([] { return new platform::SettingsPreferences; });
    locator.registerLazySingleton<core::AppLifecycle>([] { return new core::AppLifecycle; });
    locator.registerLazySingleton<WindowManager>([] { return new QtWindowManager; });
    locator.registerLazySingleton<WakeLock>([] { return new SystemWakeLock; });
    // The outer store owns the keychain store through the unique_ptr. Code that asks for
    // SecureStore gets the chunked one, and the keychain store has no entry of its own, so it is
    // not reached around the chunking by way of the locator.
    locator.registerLazySingleton<SecureStore>(
        [] { return new platform::ChunkedSecureStore(std::make_unique<platform::KeychainSecureStore>()); });
    locator.registerLazySingleton<platform::UrlLauncher>([] { return new platform::DesktopUrlLauncher; });
    // Built on the same launcher that other code gets from the locator, so a replacement
    // registered for UrlLauncher is also used for signing in through the browser.
    locator.registerLazySingleton<platform::WebAuthSession>([] {
        return new platform::BrowserWebAuthSession(core::locator().get<platform::UrlLauncher>(), core::appScheduler());
    });
    locator.registerLazySingleton<FirebaseAuth>([] { return new RestFirebaseAuth; });

    // Services, in the order of the application's service table.
    locator.registerLazySingleton<core::BottomSheetService>([] { return new core::BottomSheetService; });
    locator.registerLazySingleton<core::DialogService>([] { return new core::DialogService; });
    locator.registerLazySingleton<core::NavigationService>([] { return new core::NavigationService; });
    locator.registerLazySingleton<ApiService>([] { return new ApiService; });
    locator.registerLazySingleton<AuthService>([] { return new AuthService; });
    // The user id is passed as a function and not as a value. This service is built once and may
    // outlast a sign-in, so a copied id would go on naming the earlier user.
    locator.registerLazySingleton<BookingApiService>([] {
        return new BookingApiService(core::locator().get<ApiService>(),
                                     [] { return core::locator().get<AuthService>().userId(); });
    });
    // An example of the chain: the first request for the staff agenda runs this factory, which
    // asks for BookingApiService, whose factory asks for ApiService. AuthService is not needed
    // until the booking service calls for the user id.
    locator.registerLazySingleton<StaffAgendaService>(
        [] { return new StaffAgendaService(core::locator().get<BookingApiService>()); });
    locator.registerLazySingleton<PacientesApiService>(
        [] { return new PacientesApiService(core::locator().get<ApiService>()); });
    // Registered under the interface the shell knows. The factory brings up both the staff agenda
    // and the authentication service.
    locator.registerLazySingleton<ShellServices>([] {
        return new AppShellServices(core::locator().get<StaffAgendaService>(), core::locator().get<AuthService>());
    });
    locator.registerLazySingleton<SesionesApiService>(
        [] { return new SesionesApiService(core::locator().get<ApiService>()); });
    locator.registerLazySingleton<ConsultasApiService>(
        [] { return new ConsultasApiService(core::locator().get<ApiService>()); });
    // The return type is spelled out so that the factory yields the interface pointer. Negotiation
    // goes over the transport of ApiService, so the hubs use the same one as ordinary requests.
    locator.registerLazySingleton<platform::HubNegotiateClient>([]() -> platform::HubNegotiateClient * {
        return new platform::TransportHubNegotiateClient(core::locator().get<ApiService>().transport(),
                                                         core::locator().get<core::Scheduler>());
    });
    // The base address is read when the hub is first asked for and then kept, so the settings must
    // be final by that time. The token comes from a function, so that each use can get a fresh
    // one.
    locator.registerLazySingleton<NotasHubService>([] {
        auto *hub = new NotasHubService(
            QUrl(AppSettings::current().apiBaseUrl),
            [] { return core::locator().get<AuthService>().freshAccessToken(); },
            core::locator().get<core::Scheduler>(), &core::locator().get<core::AppLifecycle>(), nullptr,
            hubNegotiator());
        // Tied to the session scope before the pointer leaves the factory, so no caller can
        // receive a hub that does not yet follow the sessions. The dictation and chat hubs do the
        // same.
        hub->followSessions(core::locator().get<ApiService>().sessionScope());
        return hub;
    });
    locator.registerLazySingleton<core::SnackbarService>(
        [] { return new core::SnackbarService(core::locator().get<core::Scheduler>()); });
    // As with the hubs, following the sign-in sessions is part of making the watcher and not a
    // step left to its first user.
    locator.registerLazySingleton<NotaGeneracionWatcherService>([] {
        auto *watcher = new NotaGeneracionWatcherService(core::locator().get<core::Scheduler>());
        watcher->followSessionsOf(core::locator().get<AuthService>());
        return watcher;
    });
    locator.registerLazySingleton<BookingFlowService>([] { return new BookingFlowService; });
    locator.registerLazySingleton<IntakeDraftStore>([] { return new IntakeDraftStore; });
    locator.registerLazySingleton<SeccionesSinGuardarStore>([] { return new SeccionesSinGuardarStore; });
    locator.registerLazySingleton<SessionAudioStore>([] { return new SessionAudioStore; });
    // The three fromLocator makers gather their own dependencies. They are wrapped in lambdas so
    // that this happens on first request, when the entries further down are registered too.
    locator.registerLazySingleton<AudioCaptureService>([] { return AudioCaptureService::fromLocator(); });
    locator.registerLazySingleton<TramoUploadQueueService>([] { return TramoUploadQueueService::fromLocator(); });
    locator.registerLazySingleton<FileSesionEmulatorService>([] { return FileSesionEmulatorService::fromLocator(); });
    // The number must be the key under which setupDialogUi registers the start-session builder.
    // Both cast the same enum value, so reordering DialogType keeps them in step.
    locator.registerLazySingleton<SessionLaunchService>(
        [] { return new SessionLaunchService(int(DialogType::startSession)); });
    locator.registerLazySingleton<LiveActivityPlugin>([] { return new LiveActivityPlugin; });
    // Gets a bare pointer to the plugin, which stays the locator's; this service must not delete
    // it.
    locator.registerLazySingleton<LiveActivityService>(
        [] { return new LiveActivityService(&core::locator().get<LiveActivityPlugin>()); });
    locator.registerLazySingleton<PrivacyLockService>([] { return new PrivacyLockService; });
    locator.registerLazySingleton<CuentaApiService>(
        [] { return new CuentaApiService(core::locator().get<ApiService>()); });
    locator.registerLazySingleton<AccountSetupApiService>(
        [] { return new AccountSetupApiService(core::locator().get<ApiService>()); });
    locator.registerLazySingleton<PlantillasNotaApiService>(
        [] { return new PlantillasNotaApiService(core::locator().get<ApiService>()); });
    locator.registerLazySingleton<MarcosTerapeuticosApiService>(
        [] { return new MarcosTerapeuticosApiService(core::locator().get<ApiService>()); });
    // The interface belongs to the platform layer and the implementation to the user interface.
    // Joining them here lets services ask for a date without depending on widgets.
    locator.registerLazySingleton<platform::DatePicker>([] { return new AppDatePicker; });
    locator.registerLazySingleton<FormulariosAdmisionService>(
        [] { return new FormulariosAdmisionService(core::locator().get<ApiService>()); });
    locator.registerLazySingleton<PostAuthRouter>([] { return new PostAuthRouter; });
    locator.registerLazySingleton<SuscripcionApiService>([] { return new SuscripcionApiService; });
    locator.registerLazySingleton<CrashReportingService>([] { return new CrashReportingService; });
    locator.registerLazySingleton<ConnectivityService>([] { return new ConnectivityService; });
    // The connection test is a function that looks up ConnectivityService at each call, so making
    // the watch does not yet make that service.
    locator.registerLazySingleton<core::ConnectionWatch>([] {
        return new core::ConnectionWatch([] { return core::locator().get<ConnectivityService>().hasInternet(); },
                                         core::locator().get<core::Scheduler>());
    });
    locator.registerLazySingleton<CurrentRouteService>([] { return new CurrentRouteService; });
    locator.registerLazySingleton<DesktopDialogService>([] { return new DesktopDialogService; });
    locator.registerLazySingleton<DesktopWindowService>([] { return new DesktopWindowService; });
    locator.registerLazySingleton<ImagePicker>([] { return new DesktopImagePicker; });
    locator.registerLazySingleton<FilePicker>([] { return new DesktopFilePicker; });
    locator.registerLazySingleton<Clipboard>([] { return new SystemClipboard; });
    locator.registerLazySingleton<NotaImagenesService>([] {
        return new NotaImagenesService(core::locator().get<ApiService>(), core::locator().get<ImagePicker>());
    });
    locator.registerLazySingleton<DictadoHubService>([] {
        auto *hub = new DictadoHubService(
            QUrl(AppSettings::current().apiBaseUrl),
            [] { return core::locator().get<AuthService>().freshAccessToken(); }, core::locator().get<core::Scheduler>());
        hub->followSessions(core::locator().get<ApiService>().sessionScope());
        return hub;
    });
    // The recorder is handed over for good through the unique_ptr, so it is not shared with other
    // code. The hub, scheduler and clock are the locator's shared objects and are only borrowed.
    locator.registerLazySingleton<DictadoService>([] {
        return new DictadoService(std::make_unique<AudioModuleRecorder>(), core::locator().get<DictadoHubService>(),
                                  core::locator().get<core::Scheduler>(), core::locator().get<core::Clock>(),
                                  AudioCaptureService::crashReportingSink());
    });
    locator.registerLazySingleton<ShareService>([] { return new DesktopShareService; });
    // Sharing and copying come in as two functions, which leaves the invitation service without a
    // direct tie to either platform type. Each is looked up when used. The empty string fills the
    // second argument of shareText, as an invitation has only its text.
    locator.registerLazySingleton<ColleagueInviteService>([] {
        return new ColleagueInviteService(
            [](QString text) { return core::locator().get<ShareService>().shareText(text, QString()); },
            [](QString text) { core::locator().get<Clipboard>().setText(text); });
    });
    locator.registerLazySingleton<CreditosApiService>(
        [] { return new CreditosApiService(core::locator().get<ApiService>()); });
    locator.registerLazySingleton<MisSesionApiService>(
        [] { return new MisSesionApiService(core::locator().get<ApiService>()); });
    // The user id is read through a function here as well, for the same reason as in the booking
    // service.
    locator.registerLazySingleton<ChatApiService>([] {
        return new ChatApiService(core::locator().get<ApiService>(),
                                  [] { return core::locator().get<AuthService>().userId(); });
    });
    locator.registerLazySingleton<ChatStateService>([] {
        return new ChatStateService(core::locator().get<ChatApiService>(), core::locator().get<core::Scheduler>(),
                                    core::locator().get<core::Clock>());
    });
    // Depends on the chat store, while the store's factory does not ask for this service; that
    // one-way link keeps the two from building each other without end. Asking for the realtime
    // service first brings up the store, then the chat API service and ApiService.
    locator.registerLazySingleton<ChatRealtimeService>([] {
        ChatRealtimeService::Session session;
        // Both entries look up AuthService at the time of the call. The session is passed by
        // value, so the local variable may go away when the factory returns.
        session.ensureSession = [] { return core::locator().get<AuthService>().ensureSession(); };
        session.freshAccessToken = [] { return core::locator().get<AuthService>().freshAccessToken(); };
        auto *hub = new ChatRealtimeService(QUrl(AppSettings::current().apiBaseUrl), session,
                                            core::locator().get<ChatStateService>(),
                                            core::locator().get<core::Scheduler>(),
                                            &core::locator().get<core::AppLifecycle>(), hubNegotiator());
        hub->followSessions(core::locator().get<ApiService>().sessionScope());
        return hub;
    });
    locator.registerLazySingleton<ChatSessionService>([] { return new ChatSessionService; });
    // The listener is added when the store is first made, which is early enough, since before that
    // there are no drafts to clear. The factory runs once, so the listener is added once. It
    // ignores both of its arguments: whatever the way a session ends, the drafts go, so the next
    // person to sign in does not find them.
    locator.registerLazySingleton<ChatDraftStore>([] {
        auto *drafts = new ChatDraftStore;
        // A session that ends takes its unsent texts with it.
        core::locator().get<AuthService>().addSessionEndingListener(
            [clear = drafts->clearer()](AuthService::SessionEnd, const QString &) { clear(); });
        return drafts;
    });
    locator.registerLazySingleton<NotificationPreferencesService>(
        [] { return new NotificationPreferencesService(core::locator().get<ApiService>()); });
    locator.registerLazySingleton<DispositivosApiService>(
        [] { return new DispositivosApiService(core::locator().get<ApiService>()); });
    // Making this service also makes DispositivosApiService, the scheduler and the lifecycle
    // object, which createPushNotificationService fetches straight away.
    locator.registerLazySingleton<PushNotificationService>([] { return createPushNotificationService(); });
    // With no co_await above, this statement is what makes the function a coroutine; without it
    // the body would be a plain function that returns no task.
    co_return;
}

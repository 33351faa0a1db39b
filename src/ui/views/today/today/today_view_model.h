#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/instant.h"
#include "models/chat/chat_conversation.h"
#include "models/shared/sesion_dto.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/reservation_dto.h"
#include "models/today/today_day_item.h"
#include "models/today/today_note_to_review.h"
#include "models/today/today_request.h"
#include "models/today/today_session.h"
#include "ui/common/tab_navigation.h"

#include <QDate>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AccountSetupApiService;
class AuthService;
class BookingApiService;
class ChatStateService;
class CreditosApiService;
class NotaHubEvent;
class NotasHubService;
class PacientesApiService;
class PostAuthRouter;
class SesionesApiService;
class StaffAgendaService;
class TramoUploadQueueService;

namespace core {
class AppLifecycle;
class DialogService;
class NavigationService;
} // namespace core

// The therapist's home screen ("/today-view"), behind both of its layouts: the
// clinic's current day (sessions with their state and the free gaps between
// them, the next session and its patient), booking requests, draft notes,
// unread chats, the banners (uploads still processing, no offered hours,
// credits running low) and the notices of recordings the server closed on its
// own. All times are the clinic's: the day runs from the clinic's midnight to
// the next, whatever zone the computer is set to.
class APP_EXPORT TodayViewModel : public core::BaseViewModel, public TabNavigation
{
    Q_OBJECT

public:
    // The services it uses; the locator's by default. The upload queue, the
    // chat store and the lifecycle may be missing (nothing to show or hear).
    struct Services {
        core::NavigationService *navigation = nullptr;
        core::DialogService *dialogs = nullptr;
        BookingApiService *booking = nullptr;
        SesionesApiService *sesiones = nullptr;
        PacientesApiService *pacientes = nullptr;
        AuthService *auth = nullptr;
        StaffAgendaService *staffAgenda = nullptr;
        CreditosApiService *creditos = nullptr;
        TramoUploadQueueService *uploadQueue = nullptr;
        AccountSetupApiService *accountSetup = nullptr;
        PostAuthRouter *postAuthRouter = nullptr;
        ChatStateService *chat = nullptr;
        core::AppLifecycle *lifecycle = nullptr;
        // A note the server finishes or fails changes the day's states and
        // the notes to review.
        NotasHubService *notesHub = nullptr;

        static Services fromLocator();
    };

    static QString contentKey() { return QStringLiteral("content"); }
    static constexpr int autoCloseMinutes = 90;
    static constexpr int maxDraftLookups = 10;

    explicit TodayViewModel(QObject *parent = nullptr);
    explicit TodayViewModel(Services services, QObject *parent = nullptr);
    ~TodayViewModel() override;

    // ---- State -------------------------------------------------------------------
    const QString &dateLabel() const { return _dateLabel; }
    const QList<models::TodaySession> &sessions() const { return _sessions; }
    const QList<models::TodayRequest> &requests() const { return _requests; }
    const QList<models::TodayNoteToReview> &notesToReview() const { return _notesToReview; }
    bool dayExpanded() const { return _dayExpanded; }
    int creditsUsedPercent() const { return _creditsUsedPercent; }
    const QString &creditsBalanceLabel() const { return _creditsBalanceLabel; }
    bool showNoAvailabilityBanner() const { return _showNoAvailabilityBanner; }
    const std::optional<models::TodaySession> &nextSession() const { return _nextSession; }
    const std::optional<models::PacienteListaDto> &nextPatient() const { return _nextPatient; }
    const std::optional<QString> &recap() const { return _recap; }
    const std::optional<QString> &nextPatientFullName() const { return _nextPatientFullName; }
    const std::optional<QString> &recapSesionId() const { return _recapSesionId; }
    const std::optional<int> &sessionNumber() const { return _sessionNumber; }
    const std::optional<QString> &templateName() const { return _templateName; }
    bool isFirstSession() const { return _isFirstSession; }
    bool noticesRunning() const { return _noticesRunning; }
    bool routedAway() const { return _routedAway; }

    // ---- Getters -------------------------------------------------------------------
    bool _skeleton() const;
    QString greetingName() const;
    // "Hola, " and the name; "Hola" alone while the name is not known.
    QString greeting() const;
    QList<models::TodaySession> visibleSessions() const;
    QList<models::TodayDayItem> dayTimeline() const;
    QString dayTitle() const;
    QString daySubtitle() const;
    int remainingAfterNext() const;
    QString nextPatientName() const;
    QString nextPatientInitials() const;
    QString nextSessionModality() const;
    // Counted from the clinic clock at each call.
    QString nextSessionLabel() const;
    QString nextSessionDetail() const;
    std::optional<QString> recapPreview() const;
    bool showPrepareButton() const { return !_isFirstSession; }
    QList<models::TodayRequest> visibleRequests() const;
    QList<models::TodayRequest> requestPreview() const;
    int moreRequests() const;
    int pendingRequests() const { return int(_requests.size()); }
    // The booking requests could not be read (the rest of the day stands):
    // the requests card says so, with "Reintentar", in place of a count.
    bool requestsUnread() const { return _requestsUnread; }
    static QString requestsKey() { return QStringLiteral("requests"); }
    bool retryingRequests() const { return busy(requestsKey()); }
    core::Task<> retryRequests();
    bool hasNotifications() const { return !_requests.isEmpty(); }
    QList<models::TodayNoteToReview> notePreview() const { return _notesToReview.mid(0, 3); }
    // The notes that could not be read, by session id: the day's rows say so
    // on their own row; the others (recorded on earlier days) are counted
    // under the notes to review.
    const QSet<QString> &unreadNotes() const { return _unreadNotes; }
    QList<models::TodayNoteToReview> unreadNotesBeyondDay() const;
    // One note's look-up again, or every unread one beyond the day's rows.
    static QString noteKey(const QString &sesionId) { return QStringLiteral("note:") + sesionId; }
    bool retryingNote(const QString &sesionId) const { return busy(noteKey(sesionId)); }
    core::Task<> retryNote(QString sesionId);
    core::Task<> retryNotesBeyondDay();
    int moreNotes() const { return int(_notesToReview.size() - notePreview().size()); }
    int unreadChatCount() const;
    QList<models::ChatConversation> unreadChatPreview() const;
    int pendingUploadsCount() const;
    bool showPendingUploadsBanner() const { return pendingUploadsCount() > 0; }
    QString pendingUploadsBannerCountLabel() const;
    // The banner's words: a slow connection, no connection, a server that
    // refuses the audio, or minutes given up, each with what to do.
    QString pendingUploadsBannerText() const;
    bool showLowCreditsBanner() const { return _creditsUsedPercent >= 80; }
    QString sessionMeta(const models::TodaySession &session) const;

    // ---- Operations --------------------------------------------------------------------
    // Runs once when the screen is ready: the first load.
    void initialise();
    core::Task<> load();
    core::Task<> refresh();
    QString pageLoadKey() const override { return contentKey(); }
    // F5, "Reintentar" and the connection's return: a day that failed loads
    // again under the placeholder; a loaded one refreshes in place.
    core::Task<> reload() override;
    core::Task<> mostrarCierresAutomaticosPendientes();
    void toggleDay();
    core::Task<> openSession(models::TodaySession session);
    core::Task<> openPrep();
    void openRecap();
    core::Task<> openNote(models::TodayNoteToReview note);
    core::Task<> openRequest(models::TodayRequest request);
    core::Task<> openRequests();
    core::Task<> openConversation(models::ChatConversation conversation);
    core::Task<> openChat();
    core::Task<> openAgenda();
    core::Task<> openDisponibilidad();
    core::Task<> openMisCreditos();
    core::Task<> openPendingUploads();
    core::Task<> openNuevoPaciente();
    core::Task<> startSession();
    core::Task<> startFromShortcut();
    core::Task<> startManualSession();
    void dispose() override;
    // What a fetch does with the day's answers: the notes to review (the
    // drafts, newest first), the sessions with their states and the next one.
    // `dayDraftIds`: drafts found among the day's own sessions beyond the
    // newest ones (their rows say "Revisar", the notes list keeps its length).
    // `unread`: transcribed sessions whose note could not be read (never
    // "Nota lista", never counted as done).
    void applyDay(const QList<models::ReservationDto> &reservations, const QList<models::SesionDto> &sesiones,
                  const QList<models::SesionDto> &drafts, core::Instant now, const QSet<QString> &dayDraftIds = {},
                  const QSet<QString> &unread = {});

    // ---- The day's rules, on explicit instants (also for tests) ---------------------
    // Each reservation of the day with its state: the earliest one without a
    // transcribed recording whose end is still ahead is the next one.
    static QList<models::TodaySession> _map(QList<models::ReservationDto> reservations,
                                            const QList<models::SesionDto> &sesiones, const QSet<QString> &draftIds,
                                            core::Instant now, const QSet<QString> &unreadIds = {});
    static QList<models::TodayDayItem> timelineOf(const QList<models::TodaySession> &sessions);
    static QString nextSessionLabelAt(const std::optional<models::TodaySession> &next, core::Instant now);
    // The clinic day `date` as UTC instants: its midnight and the next one.
    struct DayWindow {
        core::Instant from;
        core::Instant to;
    };
    static DayWindow dayWindow(QDate clinicDate);
    static QString _noteWhen(const models::SesionDto &sesion, core::Instant now);
    static models::TodayRequest _toRequest(const models::ReservationDto &reservation);
    void _adoptRequests(const QList<models::ReservationDto> &pending);
    // Single spaces only: "Ana  María" keeps an empty word out, "Ana\tMaría" is one word.
    static QString _initials(const QString &name);

protected:
    std::optional<AppTab> currentTab() const override { return AppTab::today; }
    core::NavigationService &tabNavigationService() const override { return *_s.navigation; }

private:
    core::Task<> _fetch(core::Instant now);
    core::Task<> _loadCreditos();
    core::Task<> _loadNoAvailabilityBanner();
    // The notes' look-ups: the drafts among the newest transcribed sessions
    // (the notes to review), and among the transcribed sessions of the day's
    // reservations beyond those (so no row is called ready unread).
    // `unread`: the look-ups that failed (an error, an answer that cannot be
    // read, no connection); `newest`: the sessions among the newest.
    struct DraftLookups {
        QList<models::SesionDto> toReview;
        QSet<QString> moreOfTheDay;
        QSet<QString> unread;
        QSet<QString> newest;
    };
    core::Task<DraftLookups> _draftSessions(QList<models::SesionDto> sesiones, QSet<QString> dayReservationIds);
    core::Task<> _loadNextPatient();
    core::Task<> _onResume();
    void _clearDay();
    void _clearNextPatient();
    void _onChatChanged();
    void _onNoteEvent(const std::shared_ptr<const NotaHubEvent> &event);
    core::Task<> _refreshForNotes();
    void _beginRun();
    std::optional<QString> _nextPacienteId() const;

    core::Task<> _retryNotes(QStringList ids);
    void _applyLookups(core::Instant now);

    Services _s;
    QString _dateLabel;
    QString _greetingName;
    QList<models::TodaySession> _sessions;
    QList<models::TodayRequest> _requests;
    QList<models::TodayNoteToReview> _notesToReview;
    // What the last fetch read, so one note read again redraws the day.
    QList<models::ReservationDto> _dayReservations;
    QList<models::SesionDto> _daySesiones;
    DraftLookups _lookups;
    QSet<QString> _unreadNotes;
    // Bumped by every fetch: a retried note that answers after a newer
    // fetch leaves that fetch's day alone.
    int _fetchGeneration = 0;
    bool _dayExpanded = false;
    int _creditsUsedPercent = 0;
    QString _creditsBalanceLabel = QStringLiteral("0");
    bool _showNoAvailabilityBanner = false;
    bool _requestsUnread = false;
    std::optional<models::TodaySession> _nextSession;
    std::optional<models::PacienteListaDto> _nextPatient;
    std::optional<QString> _recap;
    std::optional<QString> _nextPatientFullName;
    std::optional<QString> _recapSesionId;
    std::optional<int> _sessionNumber;
    std::optional<QString> _templateName;
    bool _isFirstSession = false;
    bool _noticesRunning = false;
    bool _routedAway = false;
    bool _initialised = false;
    QMetaObject::Connection _chatListener;
    QMetaObject::Connection _queueListener;
    QMetaObject::Connection _requestsListener;
    QMetaObject::Connection _lifecycleListener;
    QMetaObject::Connection _notesListener;
    bool _notesRefreshRunning = false;
    bool _notesRefreshAgain = false;
};

#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/civil_date_time.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/respuesta_pregunta_dto.h"
#include "ui/common/client_tab.h"

#include <QDate>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AuthService;
class BookingApiService;
class BookingFlowService;
class ChatStateService;
class DesktopDialogService;
class QWidget;

namespace core {
class BottomSheetService;
class NavigationService;
} // namespace core

// One question of the submitted intake and what the patient answered.
struct ClientAnswerPair {
    QString question;
    QString answer;

    friend bool operator==(const ClientAnswerPair &, const ClientAnswerPair &) = default;
};

// The patient portal's first page: the next appointment and its state, the
// upcoming sessions, the chat with the therapist (unread count and the last
// message) and the submitted intake answers. Everything is read from the
// booking flow and the chat store on each reading; the only request is the
// portal load.
class APP_EXPORT ClientHomeViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }
    // A session stays "upcoming" until an hour after its end.
    static constexpr qint64 kUpcomingGraceSeconds = 3600;

    // Builds the answers dialog of the desktop layout (the view supplies it).
    using AnswersDialogFactory = std::function<QWidget *(const QString &title, const QList<ClientAnswerPair> &pairs)>;

    explicit ClientHomeViewModel(QObject *parent = nullptr);
    ~ClientHomeViewModel() override;

    void setAnswersDialogFactory(AnswersDialogFactory factory) { _answersDialogFactory = std::move(factory); }

    // ---- Derived values
    QList<models::ReservationDto> upcomingSessions() const;
    std::optional<models::ReservationDto> nextSession() const;
    QList<models::ReservationDto> laterSessions() const;
    // Changes whenever the session cards would show something else: the
    // upcoming sessions' own fields, the therapist, and the clocks times are
    // read in. Made of raw fields, so it is cheap on every notification.
    QString sessionCardsKey() const;
    QString greetingName() const;
    // "Hola, " and the patient's first name; "Hola" alone while a failed load
    // left no name known (never the placeholder "Paciente" beside a failure).
    QString greeting() const;
    QString therapistName() const;
    QString therapistFirstName() const;
    QString therapistInitials() const;

    static bool isConfirmed(const models::ReservationDto &reservation);
    // "Confirmada" for statuses 2 and 4, else "Por confirmar".
    static QString statusLabel(const models::ReservationDto &reservation);
    // From the reservation's own modality only.
    static QString modalityLabel(const models::ReservationDto &reservation);
    static QString shortModality(const models::ReservationDto &reservation);
    QString sessionTitle(const models::ReservationDto &reservation) const;
    static QString timeRange(const models::ReservationDto &reservation);
    // A session of the list as a screen reader says it: the day, the hours
    // and whether it is confirmed ("jueves 12 de marzo, 19:00 a 19:50, Confirmada").
    static QString sessionRowName(const models::ReservationDto &reservation);
    static QString weekdayShort(QDate date);
    // The start in the display clock (device-local when preferred).
    static core::CivilDateTime displayStart(const models::ReservationDto &reservation);
    static bool zoneDiffersAt(const models::ReservationDto &reservation);

    bool hasCompletedIntake() const;
    QString completedFormDateLabel() const;
    QString intakeTitle() const;
    // The completed intake's form name, or "Formulario de admisión".
    QString intakeCardTitle() const;
    QList<ClientAnswerPair> intakeAnswers() const;
    static QString formatAnswer(const std::optional<models::RespuestaPreguntaDto> &answer);

    int unreadChatCount() const;
    QString chatPreviewText() const;
    QString chatTimeLabel() const;

    QString profileTitle() const;
    QString profileDescription() const;

    // ---- Operations
    core::Task<> load();
    // The portal's load is the page's: its failure shows on the page (and a
    // load that failed for want of a connection runs again once it returns).
    QString pageLoadKey() const override { return contentKey(); }
    // F5, "Reintentar", the connection coming back.
    core::Task<> reload() override { return load(); }
    void reschedule(std::optional<models::ReservationDto> reservation = std::nullopt);
    void bookAnother();
    void openChat();
    void openSessions();
    core::Task<> openAnswers(bool asDialog = false);
    core::Task<> openProfile();
    void openNotifications();
    void selectTab(ClientTab tab);

    void dispose() override;

private:
    core::Task<> _fetch();
    void _onChatChanged();
    void _onZonePreference();

    core::NavigationService &_navigation;
    BookingApiService &_booking;
    BookingFlowService &_flow;
    AuthService &_auth;
    QPointer<ChatStateService> _chat;
    AnswersDialogFactory _answersDialogFactory;
    QMetaObject::Connection _chatConnection;
    QMetaObject::Connection _zoneConnection;
};

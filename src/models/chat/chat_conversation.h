#pragma once

#include "app_export.h"
#include "core/instant.h"

#include <QString>

#include <optional>

namespace models {

// One chat conversation between a therapist and a patient: one per
// appointment, with the signed-in user's unread count, whether it still takes
// messages, and the other party's presence. Read-only once built; the chat
// store replaces it by copies. No equality of its own: conversations are
// matched by id (ignoring letter case), never by value.
//
// Names and previews are user texts: never log them.
class APP_EXPORT ChatConversation
{
public:
    struct Fields {
        QString id;
        QString reservationId;
        QString counterpartUserId;
        QString counterpartName;
        std::optional<QString> counterpartAvatarUrl;
        std::optional<QString> lastMessagePreview;
        std::optional<core::Instant> lastMessageAt;
        int unreadCount = 0;
        bool isReadOnly = false;
        core::Instant reservationStart;
        core::Instant reservationEnd;
        std::optional<QString> localName;
        std::optional<QString> serviceName;
        bool viewerIsProfessional = false;
        bool counterpartOnline = false;
        std::optional<core::Instant> counterpartLastSeenAt;
        bool awaitingAttendanceConfirmation = false;
    };

    // What copyWith changes; an absent value keeps the old one.
    struct Changes {
        std::optional<QString> lastMessagePreview;
        std::optional<core::Instant> lastMessageAt;
        std::optional<int> unreadCount;
        std::optional<bool> isReadOnly;
        std::optional<bool> counterpartOnline;
        std::optional<core::Instant> counterpartLastSeenAt;
        // Drops the last-seen instant whatever else is given.
        bool clearLastSeen = false;
    };

    ChatConversation() = default;
    explicit ChatConversation(Fields fields) : _f(std::move(fields)) {}

    ChatConversation copyWith(const Changes &changes) const;
    const Fields &fields() const { return _f; }

    const QString &id() const { return _f.id; }
    const QString &reservationId() const { return _f.reservationId; }
    const QString &counterpartUserId() const { return _f.counterpartUserId; }
    const QString &counterpartName() const { return _f.counterpartName; }
    const std::optional<QString> &counterpartAvatarUrl() const { return _f.counterpartAvatarUrl; }
    const std::optional<QString> &lastMessagePreview() const { return _f.lastMessagePreview; }
    const std::optional<core::Instant> &lastMessageAt() const { return _f.lastMessageAt; }
    int unreadCount() const { return _f.unreadCount; }
    bool isReadOnly() const { return _f.isReadOnly; }
    core::Instant reservationStart() const { return _f.reservationStart; }
    core::Instant reservationEnd() const { return _f.reservationEnd; }
    const std::optional<QString> &localName() const { return _f.localName; }
    const std::optional<QString> &serviceName() const { return _f.serviceName; }
    bool viewerIsProfessional() const { return _f.viewerIsProfessional; }
    bool counterpartOnline() const { return _f.counterpartOnline; }
    const std::optional<core::Instant> &counterpartLastSeenAt() const { return _f.counterpartLastSeenAt; }
    bool awaitingAttendanceConfirmation() const { return _f.awaitingAttendanceConfirmation; }

    // ---- Labels the screens show (clinic clock) --------------------------------

    // A therapist sees the appointment; a patient the therapist's name and place.
    QString listTitle() const;
    // "Hoy · 14:00" or "Jueves 15 · 14:00", in the time the user chose to see.
    QString appointmentLabel() const;
    // Clock time of the last message today, "5 ene" before; "" without one.
    QString timeLabel() const;
    // "MJ" for "maría josé pérez"; "?" when the name has no letter.
    QString initials() const;
    // "14:00 – 14:50".
    QString reservationTimeRange() const;
    // "Jueves 15 de enero".
    QString reservationLongDate() const;
    int reservationDay() const;
    // "ENE".
    QString reservationMonthShort() const;
    // No more messages: flagged so, or the appointment has ended at `at`.
    bool readOnlyAt(core::Instant at) const;
    bool inProgressAt(core::Instant at) const;
    // "En curso", "Hoy", "Mañana", "En 3 días"; none a week or more ahead.
    // Days are clinic calendar days, so a 23-hour daylight-saving day still
    // counts as one.
    std::optional<QString> reservationRelativeLabel(core::Instant now) const;

private:
    Fields _f;
};

} // namespace models

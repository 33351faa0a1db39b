/*
 * Derives changed copies of a conversation and the Spanish labels shown for it. Nothing is cached:
 * a label is computed from the fields at the moment of the call. The methods that judge an instant
 * take it as an argument, while appointmentLabel and timeLabel read the clock themselves, so their
 * text can change when the day turns.
 */
#include "models/chat/chat_conversation.h"

#include "text/initials.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "time/spanish_dates.h"

#include <QRegularExpression>

namespace models {

namespace {

// The width of 2 is a minimum: 7 gives "07" and 14 stays "14".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// Works on a copy of the fields, so this conversation stays as it was. The tests ask whether a
// value is present, not what it is: an unreadCount of 0 is a real change and resets the counter.
ChatConversation ChatConversation::copyWith(const Changes &changes) const
{
    Fields f = _f;
    if (changes.lastMessagePreview)
        f.lastMessagePreview = changes.lastMessagePreview;
    if (changes.lastMessageAt)
        f.lastMessageAt = changes.lastMessageAt;
    if (changes.unreadCount)
        f.unreadCount = *changes.unreadCount;
    if (changes.isReadOnly)
        f.isReadOnly = *changes.isReadOnly;
    if (changes.counterpartOnline)
        f.counterpartOnline = *changes.counterpartOnline;
    if (changes.counterpartLastSeenAt)
        f.counterpartLastSeenAt = changes.counterpartLastSeenAt;
    // Comes after the assignment above so that clearing wins when both are given.
    if (changes.clearLastSeen)
        f.counterpartLastSeenAt.reset();
    return ChatConversation(std::move(f));
}

QString ChatConversation::listTitle() const
{
    if (_f.viewerIsProfessional)
        return appointmentLabel();
    // A missing place and one made only of spaces both end up empty here, so the name gets no
    // dangling dash.
    const QString place = _f.localName.value_or(QString()).trimmed();
    if (place.isEmpty())
        return _f.counterpartName;
    return _f.counterpartName + QStringLiteral(" - ") + place;
}

QString ChatConversation::appointmentLabel() const
{
    const core::CivilDateTime shown = ClinicTime::show(_f.reservationStart);
    const QString time = twoDigits(shown.hour()) + QLatin1Char(':') + twoDigits(shown.minute());
    if (date_labels::isSameLocalDay(_f.reservationStart, ClinicTime::now()))
        return QStringLiteral("Hoy · ") + time;
    return spanish_dates::weekdayName(shown.weekday()) + QLatin1Char(' ') + QString::number(shown.day())
           + QStringLiteral(" · ") + time;
}

QString ChatConversation::timeLabel() const
{
    if (!_f.lastMessageAt)
        return QString();
    if (date_labels::isSameLocalDay(*_f.lastMessageAt, ClinicTime::now()))
        return date_labels::clockTime(*_f.lastMessageAt);
    return date_labels::dayMonth(ClinicTime::wall(*_f.lastMessageAt));
}

QString ChatConversation::initials() const
{
    const QString out = ui::initialsOf(_f.counterpartName, 2, ui::InitialsFrom::letters);
    return out.isEmpty() ? QStringLiteral("?") : out;
}

QString ChatConversation::reservationTimeRange() const
{
    return date_labels::clockTime(_f.reservationStart) + QStringLiteral(" – ")
           + date_labels::clockTime(_f.reservationEnd);
}

QString ChatConversation::reservationLongDate() const
{
    return date_labels::longDate(ClinicTime::wall(_f.reservationStart));
}

int ChatConversation::reservationDay() const
{
    return ClinicTime::wall(_f.reservationStart).day();
}

QString ChatConversation::reservationMonthShort() const
{
    return spanish_dates::monthAbbreviation(ClinicTime::wall(_f.reservationStart).month()).toUpper();
}

bool ChatConversation::readOnlyAt(core::Instant at) const
{
    return _f.isReadOnly || at >= _f.reservationEnd;
}

// The end instant is excluded: for 14:00 to 14:50, this turns false at 14:50, just when readOnlyAt
// turns true.
bool ChatConversation::inProgressAt(core::Instant at) const
{
    return _f.reservationStart <= at && at < _f.reservationEnd;
}

std::optional<QString> ChatConversation::reservationRelativeLabel(core::Instant now) const
{
    // Tested first, since a running appointment would otherwise read "Hoy".
    if (inProgressAt(now))
        return QStringLiteral("En curso");
    // Compares dates, not elapsed hours: at 23:30, an appointment at 09:00 the next morning is 1
    // day away and reads "Mañana".
    const qint64 days = ClinicTime::wall(now).date().daysTo(ClinicTime::wall(_f.reservationStart).date());
    if (days <= 0)
        return QStringLiteral("Hoy");
    if (days == 1)
        return QStringLiteral("Mañana");
    if (days <= 6)
        return QStringLiteral("En ") + QString::number(days) + QStringLiteral(" días");
    return std::nullopt;
}

} // namespace models

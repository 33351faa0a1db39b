#pragma once

#include "dev_store.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <optional>

// The booking domain of the stand-in back-end: the reply shapes of a
// reservation on each side, the hour grid of a date, series dates and the
// checks a booking must pass. Shared by the staff, public booking and
// reservation routes.
namespace devagenda {

using Json = nlohmann::ordered_json;

// Every date carries the same grid: hourly slots from 08:00 to 19:00.
inline constexpr int firstGridHour = 8;
inline constexpr int lastGridHour = 19;
inline constexpr int slotMinutes = 60;
// The length of the practice's sessions ("sessionDurationMinutes" of its
// booking settings, 50 unless set): every booking it takes, from the public
// page or the therapist's own agenda, lasts that long.
int sessionMinutes(const DevStore &store, const QString &professionalId);

QTimeZone zoneOf(const DevProfessional &professional);
// The clinic wall clock of an instant.
QDateTime clinicTime(const DevProfessional &professional, qint64 utcMs);
qint64 utcMsAt(const DevProfessional &professional, QDate date, QTime time);

// Instants as the back-end writes them: UTC without a zone suffix.
QString wireTime(qint64 utcMs);
// "2025-03-10T13:00:00.000Z", "2025-03-10T13:00:00" (read as UTC) or a date-time
// with an offset; none when the text is none of these.
std::optional<qint64> parseInstant(const QString &text);
// "YYYY-MM-DD"; none otherwise.
std::optional<QDate> parseDate(const QString &text);
// "HH:MM" as minutes after midnight.
std::optional<int> parseHm(const QString &text);
QString hm(int minutes);
// "Lun 15 dic · 10:00" on the clinic's clock.
QString spanishWhen(const DevProfessional &professional, qint64 utcMs);

// Reply shapes.
Json staffJson(const DevReservation &reservation, const DevProfessional &professional);
Json generalJson(const DevReservation &reservation, const DevProfessional &professional);
Json text(const QString &value);
Json optionalText(const std::optional<QString> &value);

// The dates a manual booking lays out: the date alone for cadence 0, 12
// weekly, 8 two-weekly or 6 monthly (same n-th weekday) dates starting on the
// first date on or after `date` with `weekday` (1 Monday … 7 Sunday).
QList<QDate> seriesDates(QDate date, int cadence, int weekday);

// A confirmed appointment or a pending request of the professional overlaps
// [startUtcMs, startUtcMs + minutes); `ignoreId` is left out.
bool isTaken(const DevStore &store, const QString &professionalId, qint64 startUtcMs, int minutes,
             const QString &ignoreId = {});

struct Slot {
    QString start;
    bool available = false;
    bool blocked = false;
    std::optional<QString> reservedBy;
    bool recurring = false;

    bool free() const { return available && !blocked && !reservedBy; }
};

struct Day {
    QDate date;
    bool enabled = false;
    bool followsWeekly = true;
    QList<Slot> hourSlots;
};

// The hour grid of one date: offered where the date's own hours say (or,
// without them, the weekly schedule), blocked, reserved, part of a series.
Day dayOf(const DevStore &store, const DevProfessional &professional, QDate date);
Json dayJson(const Day &day);

} // namespace devagenda

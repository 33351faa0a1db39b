#include "models/agenda/staff_reservation_reader.h"

#include "core/format_error.h"
#include "time/clinic_time.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>

namespace models {

namespace {

QDateTime utcInstant(const QString &text)
{
    if (const std::optional<QDateTime> instant = ClinicTime::tryParseUtcDateTime(text))
        return *instant;
    throw core::FormatError(QString::fromLatin1(ClinicTime::invalidUtcTimestampMessage), text);
}

// ---- The quick check of an agenda answer ------------------------------------------------

// How the quick check looks at each key the reservation reads.
enum class Key : std::uint8_t {
    other, // not read
    id,
    status,
    text,
    integer,
    real,
    boolean,
    localDate,
    localStart,
    localEnd,
    startUtc,
    startDate,
    endUtc,
    endDate,
};

// Whether `key`, already known to be as long as `name`, is `name`: a
// comparison of known length compiles to a few word loads.
template <std::size_t N>
bool is(std::string_view key, const char (&name)[N])
{
    return __builtin_memcmp(key.data(), name, N - 1) == 0;
}

Key keyOf(std::string_view key)
{
    switch (key.size()) {
    case 2:
        return is(key, "id") ? Key::id : Key::other;
    case 5:
        return is(key, "price") ? Key::real : Key::other;
    case 6:
        if (is(key, "status"))
            return Key::status;
        if (is(key, "endUtc"))
            return Key::endUtc;
        return is(key, "number") ? Key::integer : Key::other;
    case 7:
        if (is(key, "endDate"))
            return Key::endDate;
        if (is(key, "localId"))
            return Key::text;
        return is(key, "cadence") ? Key::integer : Key::other;
    case 8:
        if (is(key, "startUtc"))
            return Key::startUtc;
        if (is(key, "localEnd"))
            return Key::localEnd;
        if (is(key, "modality"))
            return Key::integer;
        if (is(key, "isManual"))
            return Key::boolean;
        return is(key, "seriesId") ? Key::text : Key::other;
    case 9:
        if (is(key, "startDate"))
            return Key::startDate;
        return is(key, "localDate") ? Key::localDate : Key::other;
    case 10:
        if (is(key, "localStart"))
            return Key::localStart;
        return is(key, "clientName") || is(key, "pacienteId") ? Key::text : Key::other;
    case 11:
        return is(key, "patientNote") ? Key::text : Key::other;
    case 13:
        if (is(key, "depositAmount"))
            return Key::real;
        if (is(key, "statusMessage"))
            return Key::text;
        return is(key, "paymentMethod") || is(key, "seriesWeekday") ? Key::integer : Key::other;
    case 14:
        return is(key, "professionalId") ? Key::text : Key::other;
    default:
        return Key::other;
    }
}

// What the quick check keeps of one reservation object.
struct Checked {
    core::JsonValue startUtc, startDate, endUtc, endDate;
    std::optional<QDate> localDate;
    const QString *localStart = nullptr;
    const QString *localEnd = nullptr;
};

// A local time of day as the reservation reads it, kept with the answer.
const QString *localTime(const core::JsonValue &text, StaffAppointmentRow::TimesOfDay &times,
                         std::deque<QString> &otherTexts)
{
    if (const QString *shared = times.shared(text.utf8()))
        return shared;
    otherTexts.push_back(text.text());
    return &otherTexts.back();
}

// A reservation has two dozen keys; a longer object is read in full.
constexpr std::size_t kMembersChecked = 40;

// Walks the members of one reservation object once and tells whether every
// value the reservation reads is of the kind it reads, in the form its quick
// conversions take. When it says yes, reading the reservation cannot fail;
// when it says no, the reservation is read in full, which either fails with
// the reader's own error or reads a form only the full conversions take.

bool quickCheck(const core::JsonValue &object, Checked &out, StaffAppointmentRow::TimesOfDay &times,
                std::deque<QString> &otherTexts, core::JsonMember *members)
{
    bool hasId = false;
    bool hasStatus = false;
    const std::size_t count = object.membersInto(members, kMembersChecked);
    if (count > kMembersChecked)
        return false;
    for (std::size_t m = 0; m < count; ++m) {
        const core::JsonValue &value = members[m].value;
        // A null is an absent value for every key.
        if (value.is_null())
            continue;
        switch (keyOf(members[m].key)) {
        case Key::other:
            break;
        case Key::id:
            if (!value.is_string())
                return false;
            hasId = true;
            break;
        case Key::status:
            if (!value.isInt())
                return false;
            hasStatus = true;
            break;
        case Key::text:
            if (!value.is_string())
                return false;
            break;
        case Key::integer:
            if (!value.isInt())
                return false;
            break;
        case Key::real:
            if (!value.is_number())
                return false;
            break;
        case Key::boolean:
            if (!value.is_boolean())
                return false;
            break;
        case Key::localDate: {
            QDate date;
            if (!core::tryReadJsonValue(value, date))
                return false;
            out.localDate = date;
            break;
        }
        case Key::localStart:
            if (!value.is_string())
                return false;
            out.localStart = localTime(value, times, otherTexts);
            break;
        case Key::localEnd:
            if (!value.is_string())
                return false;
            out.localEnd = localTime(value, times, otherTexts);
            break;
        case Key::startUtc:
            out.startUtc = value;
            break;
        case Key::startDate:
            out.startDate = value;
            break;
        case Key::endUtc:
            out.endUtc = value;
            break;
        case Key::endDate:
            out.endDate = value;
            break;
        }
    }
    return hasId && hasStatus;
}

// The instant the reservation reads from `utc`, else from `fallback`, when
// it takes the quick conversion.
bool quickInstant(const core::JsonValue &utc, const core::JsonValue &fallback, core::Instant &out)
{
    const core::JsonValue text = utc.is_null() ? fallback : utc;
    return text.is_string() && core::tryReadJsonValue(text, out);
}

} // namespace

// "startUtc" when it holds a text, else the required "startDate". The common
// form is read straight from the document's bytes (a year's agenda holds
// thousands); any other text goes through the full parser and its error.
QDateTime StaffReservationReader::instant(const core::JsonReader &r, std::string_view utcKey,
                                          std::string_view fallbackKey)
{
    // The reader falls back on the clinic's own grammar, as utcInstant does.
    ClinicTime::ensureInitialized();
    const core::JsonValue utc = r.value(utcKey);
    const core::JsonValue text = utc.is_null() ? r.value(fallbackKey) : utc;
    QDateTime instant;
    if (text.is_string() && core::tryReadJsonValue(text, instant))
        return instant;
    if (const std::optional<QString> given = r.opt<QString>(utcKey))
        return utcInstant(*given);
    return utcInstant(r.req<QString>(fallbackKey));
}

ReservationDto StaffReservationReader::reservation(const core::JsonReader &r)
{
    ReservationDto::Fields f;
    f.id = r.req<QString>("id");
    f.practiceId = r.str("localId");
    f.startDate = instant(r, "startUtc", "startDate");
    f.endDate = instant(r, "endUtc", "endDate");
    f.status = static_cast<ReservationStatus>(r.req<int>("status"));
    f.ownerName = r.opt<QString>("clientName");
    f.pacienteId = r.opt<QString>("pacienteId");
    f.professionalId = r.opt<QString>("professionalId");
    f.number = r.opt<int>("number").value_or(0);
    f.modality = static_cast<Modality>(r.opt<int>("modality").value_or(0));
    f.price = r.optReal("price", 0.0);
    f.depositAmount = r.optReal("depositAmount", 0.0);
    f.isManual = r.optBool("isManual", false);
    f.patientNote = r.opt<QString>("patientNote");
    f.statusMessage = r.opt<QString>("statusMessage");
    f.paymentMethod = static_cast<PaymentMethod>(r.opt<int>("paymentMethod").value_or(0));
    // The clinic's own calendar day, exempt from the timestamp normaliser.
    f.localDate = r.optDate("localDate");
    f.localStart = r.opt<QString>("localStart");
    f.localEnd = r.opt<QString>("localEnd");
    f.recurrenceCadence = static_cast<RecurrenceCadence>(r.opt<int>("cadence").value_or(0));
    f.seriesWeekday = r.opt<int>("seriesWeekday");
    f.seriesId = r.opt<QString>("seriesId");
    return ReservationDto(std::move(f));
}

QList<StaffAppointmentRow> StaffReservationReader::agendaRows(const std::optional<core::JsonDocument> &answer)
{
    QList<StaffAppointmentRow> rows;
    if (!answer || answer->is_null())
        return rows;
    const core::JsonValue list = answer->root();
    if (!list.is_array())
        throw core::JsonTypeError::wrongKind(QString(), QStringLiteral("an array of objects"), list);
    // The rows share one copy of the answer, which keeps its parsed data,
    // and the texts of their times of day.
    const auto shared = std::make_shared<StaffAppointmentRow::Answer>(*answer);
    ClinicTime::ensureInitialized();
    rows.reserve(qsizetype(list.size()));
    // The members of the reservation being checked, one object at a time.
    const std::unique_ptr<core::JsonMember[]> members(new core::JsonMember[kMembersChecked]);
    qsizetype index = 0;
    for (const core::JsonValue item : list.elements()) {
        if (!item.is_object())
            throw core::JsonTypeError::wrongKind(core::jsonItemPath(QString(), index), QStringLiteral("an object"),
                                                 item);
        Checked checked;
        core::Instant start;
        core::Instant end;
        if (quickCheck(item, checked, shared->times, shared->otherTexts, members.get())
            && quickInstant(checked.startUtc, checked.startDate, start)
            && quickInstant(checked.endUtc, checked.endDate, end)) {
            const StaffAppointmentRow::Schedule schedule = StaffAppointmentRow::scheduleOf(
                checked.localDate, checked.localStart, checked.localEnd, start, end, shared->times);
            rows.append(StaffAppointmentRow(shared, item, schedule.date, schedule.start, schedule.end));
        } else {
            // Throws the reader's error naming the item, or reads a form only
            // the full conversions take; the row then holds its reservation.
            const core::JsonReader reader = core::JsonReader::item(item, QString(), index, shared);
            rows.append(StaffAppointmentRow::fromReservation(reservation(reader)));
        }
        ++index;
    }
    return rows;
}

} // namespace models

/*
 * Serves one appointment row from either of two sources: a held row owns a complete Fields, while
 * a row of an answer keeps a JSON object and decodes most values when asked. The accessors try
 * _held first, then _object, and otherwise return an empty value, as a moved-from row does. Start,
 * end and date are settled beforehand for both kinds, with scheduleOf choosing between local
 * fields and the clinic's wall clock. _keep shares ownership of the storage the raw pointers refer
 * to, so it must travel with them.
 */
#include "models/agenda/staff_appointment_row.h"

#include "models/agenda/staff_reservation_reader.h"
#include "time/clinic_time.h"

#include <utility>

namespace models {

namespace {

const QString kUnnamed = QStringLiteral("Paciente");

// Any code other than 1 or 2, an unknown one included, gives no label.
StaffPaymentLabel paymentLabelOf(PaymentMethod method)
{
    switch (codeOf(method)) {
    case 1:
        return StaffPaymentLabel::paid;
    case 2:
        return StaffPaymentLabel::cash;
    default:
        return StaffPaymentLabel::none;
    }
}

// A text the answer holds for the row, read as the reservation reads it.
std::optional<QString> optionalText(const core::JsonValue &object, std::string_view key)
{
    return core::JsonReader(object).opt<QString>(key);
}

} // namespace

// The date is copied in the initialiser list, before the body moves the fields away.
StaffAppointmentRow::StaffAppointmentRow(Fields fields) : _date(fields.date)
{
    auto held = std::make_shared<const Fields>(std::move(fields));
    _held = held.get();
    _start = &held->start;
    _end = &held->end;
    // Moving the shared pointer leaves the Fields object where it is, so the three addresses taken
    // above remain valid.
    _keep = std::move(held);
}

// Each pointer is cleared in the source, because a plain copy would leave it pointing into storage
// it no longer keeps alive. The source then reads as an empty row.
StaffAppointmentRow::StaffAppointmentRow(StaffAppointmentRow &&other) noexcept
    : _keep(std::move(other._keep)), _held(std::exchange(other._held, nullptr)),
      _object(std::exchange(other._object, core::JsonValue())), _start(std::exchange(other._start, nullptr)),
      _end(std::exchange(other._end, nullptr)), _date(std::exchange(other._date, QDate()))
{
}

StaffAppointmentRow &StaffAppointmentRow::operator=(StaffAppointmentRow &&other) noexcept
{
    if (this != &other) {
        _keep = std::move(other._keep);
        _held = std::exchange(other._held, nullptr);
        _object = std::exchange(other._object, core::JsonValue());
        _start = std::exchange(other._start, nullptr);
        _end = std::exchange(other._end, nullptr);
        _date = std::exchange(other._date, QDate());
    }
    return *this;
}

// The row stores bare pointers, so keep must own, directly or indirectly, the JSON data and both
// texts.
StaffAppointmentRow::StaffAppointmentRow(std::shared_ptr<const void> keep, core::JsonValue object, QDate date,
                                         const QString *start, const QString *end)
    : _keep(std::move(keep)), _object(object), _start(start), _end(end), _date(date)
{
}

StaffAppointmentRow::TimesOfDay::TimesOfDay() = default;

StaffAppointmentRow::TimesOfDay::~TimesOfDay() = default;

// Gives the "HH:MM" text of a minute of the day, made on first use and then reused: 09:05 is slot
// 9 * 60 + 5 = 545. The hour must be 0 to 23 and the minute 0 to 59, as the index is not checked.
// The table never grows, so a returned reference holds as long as the TimesOfDay object.
const QString &StaffAppointmentRow::TimesOfDay::at(int hour, int minute)
{
    if (!_texts)
        _texts.reset(new QString[24 * 60]);
    QString &text = _texts[hour * 60 + minute];
    // A null string marks a slot whose text has not been made yet.
    if (text.isNull()) {
        const QChar chars[5] = {QChar(u'0' + hour / 10), QChar(u'0' + hour % 10), QChar(u':'),
                                QChar(u'0' + minute / 10), QChar(u'0' + minute % 10)};
        text = QString(chars, 5);
    }
    return text;
}

// Finds the shared text for a strict "HH:MM", or returns null so the caller knows the table has no
// such text. "23:59" gives the last slot, 1439; "9:05" and "24:00" are refused.
const QString *StaffAppointmentRow::TimesOfDay::shared(std::string_view utf8)
{
    const auto digit = [&utf8](std::size_t at) { return utf8[at] >= '0' && utf8[at] <= '9' ? utf8[at] - '0' : -1; };
    // The length is tested first, which keeps every later index within the view.
    if (utf8.size() != 5 || utf8[2] != ':')
        return nullptr;
    const int h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4);
    // Testing the first minute digit is enough, since the second is already known to be 0 to 9 and
    // the minute cannot pass 59.
    if (h1 < 0 || h2 < 0 || m1 < 0 || m2 < 0 || h1 * 10 + h2 > 23 || m1 > 5)
        return nullptr;
    return &at(h1 * 10 + h2, m1 * 10 + m2);
}

// Each local field wins on its own, and an empty text counts as missing. The start and end
// returned are pointers to the caller's strings or into times, so both must outlive the Schedule.
StaffAppointmentRow::Schedule StaffAppointmentRow::scheduleOf(const std::optional<QDate> &localDate,
                                                              const QString *localStart, const QString *localEnd,
                                                              core::Instant startUtc, core::Instant endUtc,
                                                              TimesOfDay &times)
{
    Schedule schedule;
    // The clinic wall clock of the start, worked out only when a local field is missing.
    std::optional<core::CivilDateTime> startWall;
    const auto wallStart = [&]() -> const core::CivilDateTime & {
        if (!startWall)
            startWall = ClinicTime::wall(startUtc);
        return *startWall;
    };
    const auto text = [&times](const core::CivilDateTime &wall) { return &times.at(wall.hour(), wall.minute()); };
    schedule.start = localStart && !localStart->isEmpty() ? localStart : text(wallStart());
    schedule.end = localEnd && !localEnd->isEmpty() ? localEnd : text(ClinicTime::wall(endUtc));
    // Falls back to the clinic date of the start, so an appointment that ends after midnight stays
    // on the day it began.
    schedule.date = localDate ? *localDate : wallStart().date();
    return schedule;
}

StaffAppointmentRow StaffAppointmentRow::fromReservation(ReservationDto reservation)
{
    const auto given = [](const std::optional<QString> &text) { return text ? &*text : nullptr; };
    Fields f;
    {
        TimesOfDay times;
        const Schedule schedule = scheduleOf(reservation.localDate(), given(reservation.localStart()),
                                             given(reservation.localEnd()),
                                             core::Instant::fromQDateTime(reservation.startDate()),
                                             core::Instant::fromQDateTime(reservation.endDate()), times);
        // Copied inside this block because the schedule may point into times, which is destroyed
        // at its end.
        f.start = *schedule.start;
        f.end = *schedule.end;
        f.date = schedule.date;
    }
    f.clientName = reservation.ownerName().value_or(kUnnamed);
    f.paymentLabel = paymentLabelOf(reservation.paymentMethod());
    f.id = reservation.id();
    f.number = reservation.number();
    f.pacienteId = reservation.pacienteId();
    f.modality = reservation.modality();
    f.patientNote = reservation.patientNote();
    // Moved last, as the lines above still read from the reservation.
    f.reservation = std::move(reservation);
    return StaffAppointmentRow(std::move(f));
}

const QString &StaffAppointmentRow::start() const
{
    // Lets an empty row return a reference that stays valid.
    static const QString none;
    return _start ? *_start : none;
}

const QString &StaffAppointmentRow::end() const
{
    static const QString none;
    return _end ? *_end : none;
}

// A row of an answer reads each value as StaffReservationReader::reservation
// does, so what it gives on demand is what reading the reservation whole
// gives; the answer was checked whole when it arrived, so none of these throws.

QString StaffAppointmentRow::id() const
{
    if (_held)
        return _held->id;
    if (_object.is_object())
        return core::JsonReader(_object).req<QString>("id");
    return QString();
}

bool StaffAppointmentRow::hasId(QAnyStringView id) const
{
    if (_held)
        return QAnyStringView(_held->id) == id;
    if (_object.is_object()) {
        // Compares the UTF-8 bytes in place, which spares building a QString for each row when
        // searching by id.
        const std::string_view utf8 = _object.member("id").utf8();
        return QAnyStringView(QUtf8StringView(utf8.data(), qsizetype(utf8.size()))) == id;
    }
    // An empty row matches an empty id, in line with what id() returns for it.
    return QAnyStringView(QString()) == id;
}

int StaffAppointmentRow::number() const
{
    if (_held)
        return _held->number;
    if (_object.is_object())
        return core::JsonReader(_object).opt<int>("number").value_or(0);
    return 0;
}

QString StaffAppointmentRow::clientName() const
{
    if (_held)
        return _held->clientName;
    // The same substitute name as in fromReservation, so both kinds of row show a nameless patient
    // alike; an empty row gives an empty text instead.
    if (_object.is_object())
        return optionalText(_object, "clientName").value_or(kUnnamed);
    return QString();
}

std::optional<QString> StaffAppointmentRow::pacienteId() const
{
    if (_held)
        return _held->pacienteId;
    if (_object.is_object())
        return optionalText(_object, "pacienteId");
    return std::nullopt;
}

Modality StaffAppointmentRow::modality() const
{
    if (_held)
        return _held->modality;
    if (_object.is_object())
        return static_cast<Modality>(core::JsonReader(_object).opt<int>("modality").value_or(0));
    return Modality::inPerson;
}

StaffPaymentLabel StaffAppointmentRow::paymentLabel() const
{
    if (_held)
        return _held->paymentLabel;
    if (_object.is_object())
        return paymentLabelOf(
            static_cast<PaymentMethod>(core::JsonReader(_object).opt<int>("paymentMethod").value_or(0)));
    return StaffPaymentLabel::none;
}

std::optional<QString> StaffAppointmentRow::patientNote() const
{
    if (_held)
        return _held->patientNote;
    if (_object.is_object())
        return optionalText(_object, "patientNote");
    return std::nullopt;
}

ReservationDto StaffAppointmentRow::reservation() const
{
    if (_held)
        return _held->reservation;
    // Decodes the whole reservation again on each call, so keep the result when several values are
    // needed.
    if (_object.is_object())
        return StaffReservationReader::reservation(core::JsonReader(_object));
    return ReservationDto();
}

// Goes through the accessors, so it works for either kind of row and gives a copy independent of
// the shared storage.
StaffAppointmentRow::Fields StaffAppointmentRow::fields() const
{
    Fields f;
    f.id = id();
    f.number = number();
    f.clientName = clientName();
    f.start = start();
    f.end = end();
    f.date = _date;
    f.pacienteId = pacienteId();
    f.modality = modality();
    f.paymentLabel = paymentLabel();
    f.patientNote = patientNote();
    f.reservation = reservation();
    return f;
}

std::optional<QString> StaffAppointmentRow::numberLabel() const
{
    const int n = number();
    // A missing number reads as 0 and so gets no label; 12 gives "#12".
    if (n < 1)
        return std::nullopt;
    return QLatin1Char('#') + QString::number(n);
}

} // namespace models

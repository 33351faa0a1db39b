#include "models/agenda/staff_appointment_row.h"

#include "models/agenda/staff_reservation_reader.h"
#include "time/clinic_time.h"

namespace models {

namespace {

const QString kUnnamed = QStringLiteral("Paciente");

// The value's own hour and minute, "HH:MM".
QString hm(const core::CivilDateTime &value)
{
    // Written by hand: QString::arg parses its pattern on every call, and a
    // year's agenda formats thousands of these.
    const int hour = value.hour();
    const int minute = value.minute();
    const QChar text[5] = {QChar(u'0' + hour / 10), QChar(u'0' + hour % 10), QChar(u':'), QChar(u'0' + minute / 10),
                           QChar(u'0' + minute % 10)};
    return QString(text, 5);
}

bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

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

StaffAppointmentRow::StaffAppointmentRow(Fields fields)
    : _held(std::make_shared<const Held>(Held{std::move(fields.id), fields.number, std::move(fields.clientName),
                                              std::move(fields.pacienteId), fields.modality, fields.paymentLabel,
                                              std::move(fields.patientNote), std::move(fields.reservation)})),
      _date(fields.date), _start(std::move(fields.start)), _end(std::move(fields.end))
{
}

StaffAppointmentRow::StaffAppointmentRow(std::shared_ptr<const void> answer, core::JsonValue object, QDate date,
                                         QString start, QString end)
    : _answer(std::move(answer)), _object(object), _date(date), _start(std::move(start)), _end(std::move(end))
{
}

StaffAppointmentRow::Schedule StaffAppointmentRow::scheduleOf(const std::optional<QDate> &localDate,
                                                              const std::optional<QString> &localStart,
                                                              const std::optional<QString> &localEnd,
                                                              const QDateTime &startUtc, const QDateTime &endUtc)
{
    Schedule schedule;
    // The clinic wall clock of the start, worked out only when a local field is missing.
    std::optional<core::CivilDateTime> startWall;
    const auto wallStart = [&]() -> const core::CivilDateTime & {
        if (!startWall)
            startWall = ClinicTime::wall(startUtc);
        return *startWall;
    };
    schedule.start = hasText(localStart) ? *localStart : hm(wallStart());
    schedule.end = hasText(localEnd) ? *localEnd : hm(ClinicTime::wall(endUtc));
    schedule.date = localDate ? *localDate : wallStart().date();
    return schedule;
}

StaffAppointmentRow StaffAppointmentRow::fromReservation(ReservationDto reservation)
{
    Schedule schedule = scheduleOf(reservation.localDate(), reservation.localStart(), reservation.localEnd(),
                                   reservation.startDate(), reservation.endDate());
    Fields f;
    f.start = std::move(schedule.start);
    f.end = std::move(schedule.end);
    f.date = schedule.date;
    f.clientName = reservation.ownerName().value_or(kUnnamed);
    f.paymentLabel = paymentLabelOf(reservation.paymentMethod());
    f.id = reservation.id();
    f.number = reservation.number();
    f.pacienteId = reservation.pacienteId();
    f.modality = reservation.modality();
    f.patientNote = reservation.patientNote();
    f.reservation = std::move(reservation);
    return StaffAppointmentRow(std::move(f));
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
        const std::string_view utf8 = _object.member("id").utf8();
        return QAnyStringView(QUtf8StringView(utf8.data(), qsizetype(utf8.size()))) == id;
    }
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
    if (_object.is_object())
        return StaffReservationReader::reservation(core::JsonReader(_object));
    return ReservationDto();
}

StaffAppointmentRow::Fields StaffAppointmentRow::fields() const
{
    Fields f;
    f.id = id();
    f.number = number();
    f.clientName = clientName();
    f.start = _start;
    f.end = _end;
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
    if (n < 1)
        return std::nullopt;
    return QLatin1Char('#') + QString::number(n);
}

} // namespace models

#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/agenda/date_block.h"
#include "models/agenda/staff_appointment_row.h"
#include "services/agenda/professional_calendar.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class BookingApiService;
class StaffAgendaService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The date blocks editor ("/bloqueos-view"): a range picked with two taps on
// a month calendar, a full-day or partial block, an optional reason, and how
// many appointments of the coming 60 days fall inside the range. It reads
// those appointments into a list of its own, so the agenda's cache is left
// alone. Saving closes the editor only when the server stored the block; it
// does not wait for the appointments (a block cancels none of them).
class APP_EXPORT BloqueosViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr int kComingDays = 60;

    explicit BloqueosViewModel(QObject *parent = nullptr);

    // The key the coming appointments load under: the page's load.
    static QString comingKey() { return QStringLiteral("coming"); }

    core::Task<> initialise();
    core::Task<> retry();
    QString pageLoadKey() const override { return comingKey(); }
    core::Task<> reload() override { return retry(); }

    void selectDay(QDate date);
    void previousMonth();
    void nextMonth();
    void setScope(bool fullDay);
    void setFromMinutes(int minutes);
    void setToMinutes(int minutes);
    void setReason(const QString &reason) { _reason = reason; }
    core::Task<> save();
    void close();

    QDate visibleMonth() const { return _visibleMonth; }
    QDate today() const { return _today; }
    std::optional<QDate> rangeStart() const { return _rangeStart; }
    std::optional<QDate> rangeEnd() const { return _rangeEnd; }
    std::optional<professional_calendar::CalendarDateRange> range() const;
    QString rangeLabel() const;
    bool fullDay() const { return _fullDay; }
    int fromMinutes() const { return _fromMinutes; }
    int toMinutes() const { return _toMinutes; }
    const QString &reason() const { return _reason; }
    bool loaded() const { return pageContentKnown(); }
    // The last load of the coming appointments failed ("Reintentar" shows).
    bool loadFailed() const { return pageLoadFailed(); }
    bool saving() const { return _saving; }
    int appointmentsInRangeCount() const;
    // "El horario de fin tiene que ser posterior al inicio." for a partial block ending too early.
    std::optional<QString> timeError() const;
    // A block cancels nothing, so it saves whether or not the coming
    // appointments could be read; saved unread, the page that follows says
    // that the appointments it covers could not be checked.
    bool canSave() const { return range().has_value() && !_saving; }
    // Said once a block is stored while the appointments it covers were never read.
    static QString savedUncheckedText();
    // A save that got no answer (`causa`: "el servidor no respondió a
    // tiempo", …) and whose block the server does not show yet: saving it
    // again looks for it before sending it.
    static QString errorSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si se guardó el bloqueo: %1. Todavía no aparece en tus días libres; "
                              "si tocás «Guardar bloqueo», lo buscamos otra vez antes de guardarlo.")
            .arg(causa);
    }
    // A block was sent and got no answer: the next save of it looks first.
    bool guardadoIncierto() const { return _sinRespuesta.has_value(); }
    // The block save would send.
    models::DateBlock block() const;

private:
    core::Task<> loadComing();

    core::NavigationService &_navigation;
    StaffAgendaService &_agenda;
    BookingApiService &_booking;
    core::DialogService *_dialogs = nullptr;
    QDate _visibleMonth;
    QDate _today;
    std::optional<QDate> _rangeStart;
    std::optional<QDate> _rangeEnd;
    bool _fullDay = true;
    bool _saving = false;
    // The block is on the server: nothing typed is left to lose.
    bool _stored = false;
    QString _reason;
    int _fromMinutes = 540;
    int _toMinutes = 780;
    QList<models::StaffAppointmentRow> _coming;
    // The block whose save got no answer, and why.
    std::optional<models::DateBlock> _sinRespuesta;
    QString _causaSinRespuesta;
};

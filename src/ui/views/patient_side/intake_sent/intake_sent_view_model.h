#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/common/client_tab.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

class BookingFlowService;

namespace core {
class NavigationService;
class SnackbarService;
} // namespace core

// The page after a booking request: what was asked for, what happens next,
// the way into the chat and the appointment as a calendar file. It keeps
// nothing of its own; everything comes from the booking flow.
class APP_EXPORT IntakeSentViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    explicit IntakeSentViewModel(QObject *parent = nullptr);
    ~IntakeSentViewModel() override;

    QString therapistName() const;
    QString therapistFirstName() const;
    QString dateTimeLabel() const;
    QString modalityLabel() const;
    bool deviceZoneDiffers() const;
    QStringList nextSteps() const;
    bool showPatientNav() const;
    bool hasReservation() const;

    // Where the calendar files go (the application's data folder unless a
    // test says otherwise).
    void setCalendarFolder(QString folder) { _calendarFolder = std::move(folder); }
    QString calendarFolder() const;
    // The name offered in the save dialog: who and when, as a person reads it
    // ("Sesión con Lucía Fernández, 15 dic 2026.ics").
    QString calendarFileName() const;
    // The file last written, empty before the first.
    QString lastCalendarFile() const { return _lastCalendarFile; }

    // Writes the requested appointment as a calendar file and hands it to the
    // system; says so only when the system took it. Where no program takes
    // calendar files, offers to save the file where the patient chooses.
    core::Task<> addToCalendar();
    void openChat();
    void selectTab(ClientTab tab);

    void dispose() override;

private:
    void _onZonePreference();
    static bool writeFile(const QString &path, const QByteArray &bytes);

    core::NavigationService &_navigation;
    BookingFlowService &_flow;
    QMetaObject::Connection _zoneConnection;
    QString _calendarFolder;
    QString _lastCalendarFile;
};

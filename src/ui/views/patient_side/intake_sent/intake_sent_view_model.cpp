/*
 * Supplies the texts of the sent page and carries out its actions: opening the chat, switching
 * tabs and exporting the appointment as a calendar file. The labels are worked out at each call
 * from the booking flow service, so nothing has to be kept in step; a change of the time zone
 * preference just tells the listeners to read again. The export writes a file to the application's
 * folder and asks the system to open it, and falls back to a save dialog if that fails. dispose()
 * must run before the object is destroyed, and the page's view does this.
 */
#include "ui/views/patient_side/intake_sent/intake_sent_view_model.h"

#include "core/bool_notifier.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/file_picker.h"
#include "platform/url_launcher.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/auth_service.h"
#include "text/calendar_event.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Waits for the page and drops its result, which turns a task with a value into one without. The
// task is taken by value so that it lives in the coroutine's frame for as long as the page is
// open.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

const QString kCalendarFailure = QStringLiteral("No se pudo agregar el turno a tu calendario.");

} // namespace

// The services are bound as references for the whole life of the object, so both must be available
// in the locator beforehand and must outlive it.
IntakeSentViewModel::IntakeSentViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _flow(core::locator().get<BookingFlowService>())
{
    // The handle is kept so that dispose() can cut exactly this connection.
    _zoneConnection = connect(&ClinicTime::preferDeviceLocal(), &core::BoolNotifier::valueChanged, this,
                              [this] { _onZonePreference(); });
}

IntakeSentViewModel::~IntakeSentViewModel() = default;

// The connection is cut before the base class is disposed, so a later change of preference cannot
// notify listeners of a disposed view model.
void IntakeSentViewModel::dispose()
{
    disconnect(_zoneConnection);
    core::BaseViewModel::dispose();
}

// No label is stored, so there is nothing to recompute here: the listeners ask again and
// ClinicTime::show() gives the times under the new preference.
void IntakeSentViewModel::_onZonePreference()
{
    notifyListeners();
}

// Tries the display name, then the name, then the plain word "Terapeuta", and passes over empty
// strings. With an empty display name and the name "Lucía Fernández", the result is "Lucía
// Fernández". It never returns an empty text.
QString IntakeSentViewModel::therapistName() const
{
    if (!_flow.professional)
        return QStringLiteral("Terapeuta");
    if (_flow.professional->displayName() && !_flow.professional->displayName()->isEmpty())
        return *_flow.professional->displayName();
    if (!_flow.professional->name().isEmpty())
        return _flow.professional->name();
    return QStringLiteral("Terapeuta");
}

QString IntakeSentViewModel::therapistFirstName() const
{
    return _flow.therapistFirstName();
}

bool IntakeSentViewModel::hasReservation() const
{
    return _flow.currentReservation.has_value();
}

// Gives the date once, taken from the start, followed by the two clock times joined by "a".
// Without a reservation a general text stands in.
QString IntakeSentViewModel::dateTimeLabel() const
{
    if (!_flow.currentReservation)
        return QStringLiteral("Turno solicitado");
    const core::CivilDateTime start = ClinicTime::show(_flow.currentReservation->startDate());
    const core::CivilDateTime end = ClinicTime::show(_flow.currentReservation->endDate());
    return date_labels::longDate(start) + QStringLiteral(" · ") + date_labels::clockTime(start) + QStringLiteral(" a ")
           + date_labels::clockTime(end);
}

QString IntakeSentViewModel::modalityLabel() const
{
    return _flow.modality + QStringLiteral(" · se confirma con el terapeuta");
}

// The comparison is made at the start of the appointment, since the offset between two zones can
// differ over the year. Without a reservation there is nothing to compare and the answer is false.
bool IntakeSentViewModel::deviceZoneDiffers() const
{
    if (!_flow.currentReservation)
        return false;
    return ClinicTime::deviceZoneDiffers(core::Instant::fromQDateTime(_flow.currentReservation->startDate()));
}

// The compact page has room for exactly three steps, so a fourth sentence here would show on the
// desktop alone.
QStringList IntakeSentViewModel::nextSteps() const
{
    const QString first = therapistFirstName();
    return {first + QStringLiteral(" confirma este horario o te propone otro."),
            QStringLiteral("Si otro profesional se ajusta mejor a lo que buscas, ") + first
                + QStringLiteral(" te lo recomendará."),
            QStringLiteral("El pago se coordina al confirmar el turno.")};
}

// The registration test has to come first: it keeps get() from being called when there is no
// AuthService.
bool IntakeSentViewModel::showPatientNav() const
{
    return core::locator().isRegistered<AuthService>() && core::locator().get<AuthService>().isPatientSession();
}

// An empty _calendarFolder means the default. The folder may not exist yet; addToCalendar()
// creates it before writing.
QString IntakeSentViewModel::calendarFolder() const
{
    if (!_calendarFolder.isEmpty())
        return _calendarFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/calendario");
}

// The day is added only if there is a reservation. As an example without one, a therapist called
// "Dr. A/B." gives "Sesión con Dr. A/B."; the slash is removed, then the dot at the end, and the
// result is "Sesión con Dr. AB.ics".
QString IntakeSentViewModel::calendarFileName() const
{
    QString name = QStringLiteral("Sesión con ") + therapistName();
    if (_flow.currentReservation) {
        const QDate day = ClinicTime::show(_flow.currentReservation->startDate()).date();
        name += QStringLiteral(", ") + date_labels::dayMonth(day) + QLatin1Char(' ') + QString::number(day.year());
    }
    // Characters no file system takes in a name; dots at the ends hide or
    // confuse the extension.
    static const QRegularExpression notInFileNames(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.remove(notInFileNames);
    // Takes off one dot per pass, so a run of dots goes completely. The loop also ends on an empty
    // name, which neither starts nor ends with a dot.
    while (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')))
        name = name.startsWith(QLatin1Char('.')) ? name.mid(1) : name.chopped(1);
    return name.trimmed() + QStringLiteral(".ics");
}

// Runs without suspending until the save dialog, which is reached only if the file was written but
// the system did not open it. Every failure ends with a message on the page, while a cancelled
// dialog ends silently.
core::Task<> IntakeSentViewModel::addToCalendar()
{
    // Taken before the first suspension, so that the code after the dialog can tell whether this
    // object still exists.
    const core::AliveToken::Guard alive = aliveGuard();
    core::SnackbarService &snackbar = core::locator().get<core::SnackbarService>();
    if (!_flow.currentReservation) {
        tellOnPage(snackbar, kCalendarFailure);
        co_return;
    }
    // This refers into the booking flow, whose reservation may change while the dialog is open.
    // Everything needed from it is copied into the event before the co_await.
    const models::ReservationDto &reservation = *_flow.currentReservation;
    CalendarEvent event;
    // The file name and the event id keep only plain characters of the
    // server's id, so a stray id cannot point the file elsewhere.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9-]"));
    QString id = reservation.id();
    // For example "ab_12/x" becomes "ab12x".
    id.remove(unsafe);
    const QDateTime now = ClinicTime::nowUtc().toQDateTimeUtc();
    // If nothing is left of the id, the current time in milliseconds takes its place, so the file
    // and the event still have a name. With a real id the name is the same each time, and adding
    // the appointment again overwrites the earlier file.
    if (id.isEmpty())
        id = QStringLiteral("solicitud-") + QString::number(now.toMSecsSinceEpoch());
    event.uid = id + QStringLiteral("@halvora.app");
    event.startUtc = reservation.startDate();
    event.endUtc = reservation.endDate();
    event.summary = QStringLiteral("Sesión con ") + therapistName();
    event.description = QStringLiteral("Modalidad: ") + _flow.modality;
    event.stampUtc = now;
    // The bytes are made once and serve both the file in the application's folder and the one the
    // patient may save.
    const QByteArray ics = event.toIcs().toUtf8();

    const QString folder = calendarFolder();
    const QString path = folder + QStringLiteral("/turno-") + id + QStringLiteral(".ics");
    // mkpath() also succeeds when the folder is already there. If it fails, the write is not
    // attempted.
    if (!QDir().mkpath(folder) || !writeFile(path, ics)) {
        tellOnPage(snackbar, kCalendarFailure);
        co_return;
    }
    // Set after a successful write, so it does not name a file that could not be written.
    _lastCalendarFile = path;
    if (core::locator().get<platform::UrlLauncher>().openExternal(QUrl::fromLocalFile(path))) {
        tellOnPage(snackbar, QStringLiteral("Turno: ") + dateTimeLabel(), QStringLiteral("Agregado a tu calendario"),
                              3000);
        co_return;
    }

    // No program here opens calendar files: the patient keeps the file where
    // they choose, to import it into the calendar they use.
    FilePicker &picker = core::locator().get<FilePicker>();
    const QString title = QStringLiteral("Guardar el turno para tu calendario");
    const QString suggested = calendarFileName();
    const QStringList extensions = {QStringLiteral("ics")};
    // The page may close while the dialog is open. alive is therefore tested before any member is
    // used again; an empty result means that no path was chosen.
    const std::optional<QString> chosen = co_await picker.pickSavePath(title, suggested, extensions);
    if (!alive || !chosen)
        co_return;
    if (!writeFile(*chosen, ics)) {
        tellOnPage(snackbar, QStringLiteral("No se pudo guardar el archivo del turno."));
        co_return;
    }
    _lastCalendarFile = *chosen;
    tellOnPage(snackbar, QStringLiteral("Abrilo con tu calendario para agregar el turno."),
                          QStringLiteral("Guardamos ") + QFileInfo(*chosen).fileName(), 5000);
}

// Counts as written only if the file opened, took all the bytes and was flushed. QFile buffers its
// writes, so a full disk may show up only at the flush. An existing file is replaced.
bool IntakeSentViewModel::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
                         && file.flush();
    file.close();
    return written;
}

// Opens the thread under the reservation's id, or the general chat view if there is no reservation
// or its id is empty. The navigation task ends when the page closes, so it is spawned and this
// call returns at once.
void IntakeSentViewModel::openChat()
{
    NavigatorStateExtension navigator(_navigation);
    if (_flow.currentReservation && !_flow.currentReservation->id().isEmpty()) {
        const QString id = _flow.currentReservation->id();
        core::spawn(untilThePageCloses(navigator.navigateToChatThreadView(id)), "IntakeSentViewModel.openChat");
        return;
    }
    core::spawn(untilThePageCloses(navigator.navigateToChatView()), "IntakeSentViewModel.openChat");
}

// Sessions, home and profile replace the whole page stack, and profile leads to the same route as
// home. Chat goes through openChat() instead, which does not clear the stack. Without a default
// case, compilers can warn when a new tab is not handled.
void IntakeSentViewModel::selectTab(ClientTab tab)
{
    switch (tab) {
    case ClientTab::sessions:
        _navigation.clearStackAndShow(QString::fromLatin1(Routes::clientSessionsView));
        return;
    case ClientTab::chat:
        openChat();
        return;
    case ClientTab::home:
    case ClientTab::profile:
        _navigation.clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        return;
    }
}

#include "moc_intake_sent_view_model.cpp"

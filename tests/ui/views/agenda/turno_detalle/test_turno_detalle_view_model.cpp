// The appointment detail's actions against the stand-in back-end: a refused
// cancellation says why in "No se pudo completar" and keeps the appointment;
// an accepted one takes it out of the agenda and closes the detail answering
// true; "Preparar sesión" for an appointment without a patient says there is
// no earlier session. The model is never left busy.

#include "support/agenda_backend.h"

#include "core/async.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/views/agenda/turno_detalle/turno_detalle_view_model.h"

#include <QLabel>
#include <QTest>

using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

QWidget *visibleDialog(AgendaBackend &b)
{
    QWidget *found = nullptr;
    spinUntil(
        [&] {
            for (QWidget *candidate : b.window->findChildren<QWidget *>(QStringLiteral("dialog-basic-content")))
                if (candidate->isVisible())
                    found = candidate;
            return found != nullptr;
        },
        5000);
    return found;
}

QString labelOf(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

core::Task<> openAndKeepAnswer(core::NavigationService *navigation, QVariant *answer, bool *closed)
{
    *answer = co_await navigation->navigateTo(QStringLiteral("/turno-detalle-view"));
    *closed = true;
}

} // namespace

class TestTurnoDetalleViewModel : public QObject
{
    Q_OBJECT

private slots:
    void cancellingIsRefusedOrTakesTheAppointmentOut()
    {
        AgendaBackend b;
        b.show();
        AgendaViewModel agenda(&b.time);
        runSync(agenda.load());
        std::optional<models::StaffAppointmentRow> single;
        for (const models::StaffAppointmentRow &row : b.agenda->appointments())
            if (row.reservation().seriesId().value_or(QString()).trimmed().isEmpty()) {
                single = row;
                break;
            }
        QVERIFY(single);
        TurnoDetalleViewModel vm;

        // Refused: the back-end no longer knows the appointment.
        models::StaffAppointmentRow::Fields gone = single->fields();
        gone.id = QStringLiteral("no-existe");
        b.agenda->setSelectedAppointment(models::StaffAppointmentRow(gone));
        core::spawn(vm.cancelTurno(), "test.cancelTurno");
        QWidget *dialog = visibleDialog(b);
        QVERIFY(dialog);
        QCOMPARE(labelOf(dialog, "dialog-title"), QStringLiteral("No se pudo completar"));
        QVERIFY(!labelOf(dialog, "dialog-description").trimmed().isEmpty());
        QVERIFY(!vm.isBusy());
        QVERIFY(b.agenda->appointmentById(single->id()));
        b.navigation->back();
        QVERIFY(spinUntil([&] { return !dialog->isVisible(); }));

        // Accepted, from the open detail: out of the agenda, the detail closed with true.
        b.agenda->setSelectedAppointment(single);
        QVariant answer;
        bool closed = false;
        core::spawn(openAndKeepAnswer(b.navigation, &answer, &closed), "test.openDetail");
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QStringLiteral("/turno-detalle-view"); }));
        core::spawn(vm.cancelTurno(), "test.cancelTurno");
        QVERIFY(spinUntil([&] { return closed; }));
        QCOMPARE(answer, QVariant(true));
        QVERIFY(!b.agenda->appointmentById(single->id()));
        QVERIFY(!vm.isBusy());
    }

    void preparingWithoutAPatientSaysThereIsNoEarlierSession()
    {
        AgendaBackend b;
        b.show();
        models::StaffAppointmentRow::Fields row;
        row.id = QStringLiteral("sin-paciente");
        row.clientName = QStringLiteral("Consulta");
        row.start = QStringLiteral("10:00");
        row.end = QStringLiteral("10:50");
        b.agenda->setSelectedAppointment(models::StaffAppointmentRow(row));
        TurnoDetalleViewModel vm;
        core::spawn(vm.openSessionPrep(), "test.openSessionPrep");
        QWidget *dialog = visibleDialog(b);
        QVERIFY(dialog);
        QCOMPARE(labelOf(dialog, "dialog-title"), QStringLiteral("No se pudo completar"));
        QCOMPARE(labelOf(dialog, "dialog-description"),
                 QStringLiteral("Todavía no hay una sesión anterior para este paciente."));
        QVERIFY(!vm.isBusy());
        b.navigation->back();
    }
};

QTEST_MAIN(TestTurnoDetalleViewModel)
#include "test_turno_detalle_view_model.moc"

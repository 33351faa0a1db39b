/*
 * Exercises the view model behind a weekly quiet-hours page, from the texts it makes of a week to
 * saving through a test server. Each test builds its DndRig before the view model, which takes no
 * arguments and yet works on the rig's preferences, navigation and server. Edits land in a draft
 * that workingCopy() shows, while preferences() keeps the saved copy until a save succeeds. Calls
 * that reach the server are either run to their end with runSync() or begun with start(), which
 * lets a test look at the state in between or move the clock.
 */
#include "dev_reply.h"
#include "support/dnd_rig.h"
#include "ui/views/availability/no_molestar/no_molestar_view_model.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_dialog.h"
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"

#include <QTest>

using models::WeekDaySchedule;
using testing_support::DndRig;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

const QByteArray kPath = "/api/app/notification-preferences";
const QByteArray kProfilePath = "/api/app/staff/me";

// Flattens the groups to "days | hours" strings, so one QCOMPARE covers their number, order and
// text together.
QStringList groupTexts(const QList<ScheduleSummaryGroup> &groups)
{
    QStringList texts;
    for (const ScheduleSummaryGroup &group : groups)
        texts << group.daysLabel + QStringLiteral(" | ") + group.hoursText;
    return texts;
}

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which then runs once per
// row with a rig of its own.
class TestNoMolestarViewModel : public QObject
{
    Q_OBJECT

private slots:
    void summariesOfTheWeek_data()
    {
        QTest::addColumn<QStringList>("week");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("detail");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("silent week") << QStringList{"", "", "", "", "", "", ""}
                                     << QStringList{"Lun a Dom | Todo el día en silencio"}
                                     << QStringLiteral("Todos los días en silencio") << none;
        // The comma separates two ranges of one day. The groups join them with a middle dot and
        // keep the hyphen, while the headline joins them with "y" and uses an en dash, so the two
        // texts cannot share one formatter's output.
        const QString split = QStringLiteral("09:00-13:00,15:00-18:00");
        QTest::newRow("weekdays with a break") << QStringList{split, split, split, split, split, "", ""}
                                               << QStringList{"Lun a Vie | 09:00-13:00 · 15:00-18:00",
                                                              "Sáb a Dom | Todo el día en silencio"}
                                               << QStringLiteral("Lun a vie · 09:00–13:00 y 15:00–18:00")
                                               << QStringLiteral("Sáb a dom en silencio");
        const QString day = QStringLiteral("09:00-18:00");
        QTest::newRow("Saturday morning") << QStringList{day, day, day, day, day, "10:00-12:00", ""}
                                          << QStringList{"Lun a Vie | 09:00-18:00", "Sáb | 10:00-12:00",
                                                         "Dom | Todo el día en silencio"}
                                          << QStringLiteral("Lun a vie · 09:00–18:00")
                                          << QStringLiteral("Sábados 10:00–12:00 · domingos en silencio");
        // Monday to Tuesday and Thursday to Sunday are equally silent but stay two groups, because
        // Wednesday lies between them: grouping joins neighbours, not equal days across the week.
        QTest::newRow("Wednesday alone") << QStringList{"", "", "10:00-12:00", "", "", "", ""}
                                         << QStringList{"Lun a Mar | Todo el día en silencio", "Mié | 10:00-12:00",
                                                        "Jue a Dom | Todo el día en silencio"}
                                         << QStringLiteral("Lun a mar en silencio")
                                         << QStringLiteral("Miércoles 10:00–12:00 · jue a dom en silencio");
        QTest::newRow("Sunday alone") << QStringList{"09:00-17:00", "09:00-17:00", "09:00-17:00", "09:00-17:00",
                                                     "09:00-17:00", "09:00-17:00", "10:00-12:00"}
                                      << QStringList{"Lun a Sáb | 09:00-17:00", "Dom | 10:00-12:00"}
                                      << QStringLiteral("Lun a sáb · 09:00–17:00")
                                      << QStringLiteral("Domingos 10:00–12:00");
        QTest::newRow("every day the same") << QStringList{day, day, day, day, day, day, day}
                                            << QStringList{"Lun a Dom | 09:00-18:00"}
                                            << QStringLiteral("Todos los días · 09:00–18:00") << none;
    }

    void summariesOfTheWeek()
    {
        QFETCH(QStringList, week);
        QFETCH(QStringList, groups);
        QFETCH(QString, headline);
        QFETCH(QString, detail);
        DndRig b;
        // The week goes into the draft before the view model exists, and initialise() is not
        // called: the summaries of a custom week need nothing from the server.
        b.draftCustomWeek(week);
        NoMolestarViewModel vm;
        QCOMPARE(groupTexts(vm.groups()), groups);
        QCOMPARE(vm.weekHeadline(), headline);
        QCOMPARE(vm.weekDetail().value_or(QStringLiteral("<none>")), detail);
    }

    // Choosing a day is a matter of the view alone, whereas setEnabled() edits the draft. Weekdays
    // count from 1 for Monday, so 4 is Thursday and 6 is Saturday.
    void theSelectedDayStartsOnThursdayAndChangesNoPreference()
    {
        DndRig b;
        runSync(b.preferences->load());
        NoMolestarViewModel vm;
        runSync(vm.initialise());
        QCOMPARE(vm.selectedWeekday(), 4);
        QCOMPARE(vm.selectedDayHeader(), QStringLiteral("Así queda tu jueves"));
        QCOMPARE(vm.selectedSummary(), QStringLiteral("Recibes avisos de 09:00 a 13:00 y de 15:00 a 19:00."));
        QCOMPARE(NoMolestarViewModel::daySummary(*vm.selectedDay()), QStringLiteral("09:00–13:00 y 15:00–19:00"));
        // The whole draft is compared as JSON before and after the selection, so a change in a
        // serialised field shows up without naming the field here.
        const QByteArray before = core::dumpJson(b.preferences->workingCopy().toJson());
        vm.selectWeekday(6);
        QCOMPARE(vm.selectedDayHeader(), QStringLiteral("Así queda tu sábado"));
        QCOMPARE(vm.selectedSummary(), QStringLiteral("Todo el día en silencio."));
        QCOMPARE(core::dumpJson(b.preferences->workingCopy().toJson()), before);
        QCOMPARE(vm.modeSubtitle(), QStringLiteral("Activo · horario personalizado"));
        vm.setEnabled(false);
        QCOMPARE(vm.modeSubtitle(), QStringLiteral("Desactivado"));
        QVERIFY(b.preferences->preferences().dndEnabled()); // only the draft changed
    }

    // Checks initialise() in two stages: the draft exists and the view model is busy while the
    // request is still out, and the working hours are there once it ends.
    void initialiseStartsADraftAndLoadsTheWorkingHours()
    {
        DndRig b;
        runSync(b.preferences->load());
        QVERIFY(!b.preferences->draft());
        NoMolestarViewModel vm;
        // start() returns with the call still pending. With runSync() the busy state checked below
        // would already be over.
        auto pending = testing_support::start(vm.initialise());
        QVERIFY(b.preferences->draft());
        QVERIFY(vm.isBusy());
        QVERIFY(spinUntil([&] { return pending->done; }));
        QVERIFY(!vm.isBusy());
        QVERIFY(!vm.workingHoursUnread());
        QVERIFY(vm.hasProfessional());
        vm.setMode(DndMode::workingHours);
        QCOMPARE(vm.modeSubtitle(), QStringLiteral("Activo · según tu horario de atención"));
        // Working hours show the agenda's week: Saturday mornings too.
        QCOMPARE(groupTexts(vm.groups()), (QStringList{"Lun a Vie | 09:00-13:00 · 15:00-19:00",
                                                       "Sáb | 09:00-12:00", "Dom | Todo el día en silencio"}));
        // The custom week stays as it was.
        QCOMPARE(b.preferences->workingCopy().customSchedule().at(5).enabled(), false);
        // Index 5 above is Saturday, silent in the custom week although the agenda opens it from
        // 09:00 to 12:00. That difference shows that the groups came from the agenda and were not
        // copied into the custom week.
        QVERIFY(b.preferences->workingCopy().customSchedule().at(0).enabled());
    }

    // Without a professional profile setMode() refuses the working hours and leaves the mode at
    // custom. retryWorkingHours() reads the profile again and lifts the refusal.
    void workingHoursNeedAProfessional()
    {
        DndRig b;
        runSync(b.preferences->load());
        // The failure has to be queued before initialise() asks for the profile. It is used up by
        // that request, so the retry further down succeeds without clearing any fault.
        b.server.faults().answerNext(kProfilePath, DevReply::error(500, QStringLiteral("caído")));
        NoMolestarViewModel vm;
        runSync(vm.initialise());
        QVERIFY(!vm.hasProfessional());
        // Said, with a way to read them again; the weekly hours were read all the same.
        QVERIFY(vm.workingHoursUnread());
        QVERIFY(!b.server.requestsTo("/api/app/staff/availability").isEmpty());
        vm.setMode(DndMode::workingHours);
        QCOMPARE(b.preferences->workingCopy().dndMode(), DndMode::custom);
        // Writes the mode straight into the draft, past the refusal of setMode(), to reach the
        // state where working hours are chosen but unread. Going back to custom must still work
        // from there.
        b.preferences->updateDraft(b.preferences->workingCopy().copyWith({.dndMode = DndMode::workingHours}));
        // Hours that could not be read are not described as a week.
        QCOMPARE(vm.weekHeadline(), QString());
        QCOMPARE(vm.weekDetail(), std::nullopt);
        vm.setMode(DndMode::custom);
        QCOMPARE(b.preferences->workingCopy().dndMode(), DndMode::custom);

        runSync(vm.retryWorkingHours());
        QVERIFY(!vm.workingHoursUnread());
        QVERIFY(vm.hasProfessional());
        vm.setMode(DndMode::workingHours);
        QCOMPARE(b.preferences->workingCopy().dndMode(), DndMode::workingHours);
        QVERIFY(!vm.weekHeadline().isEmpty());
    }

    // Follows the edit action to its three destinations: the day page, the day dialog and the
    // availability page. The mode decides first, and the wish for a dialog counts only in custom
    // mode.
    void editScheduleOpensTheEditorOfTheMode()
    {
        DndRig b;
        b.show();
        runSync(b.preferences->load());
        NoMolestarViewModel vm;
        // The view model opens its dialog through this factory, so it has to be set before
        // editDay().
        vm.setDayDialogFactory([] { return new NoMolestarDiaDialog; });
        runSync(vm.initialise());

        // Custom mode, as a page: the selected weekday goes to the day editor.
        vm.selectWeekday(3);
        runSync(vm.editSchedule());
        // The weekday travels through the preferences service: it is stored there before the route
        // changes, and the day editor reads it from there when it initialises.
        QCOMPARE(b.preferences->editingWeekday(), 3);
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/no-molestar-dia-view"); }));
        b.navigation->back();
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/today-view"); }));

        // Custom mode, as a dialog, for a day: the dialog edits that day.
        auto pending = testing_support::start(vm.editDay(2));
        // editDay() stays pending while its dialog is open. It was therefore started and not run
        // to its end, since the apply() that finishes it comes further down.
        QVERIFY(spinUntil([&] { return b.shown(QStringLiteral("no-molestar-dia-dialog")) != nullptr; }));
        QCOMPARE(vm.selectedWeekday(), 2);
        QCOMPARE(b.preferences->editingWeekday(), 2);
        auto *dialog = qobject_cast<NoMolestarDiaDialog *>(b.shown(QStringLiteral("no-molestar-dia-dialog")));
        QCOMPARE(dialog->viewModel()->dayLabel(), QStringLiteral("Martes"));
        dialog->viewModel()->setSilent(true);
        dialog->viewModel()->apply();
        QVERIFY(spinUntil([&] { return pending->done; }));
        QVERIFY(!b.preferences->workingCopy().customSchedule().at(1).enabled());
        // Silencing Tuesday breaks the run of equal weekdays, so Monday stands alone at index 0
        // and Tuesday at index 1.
        QCOMPARE(vm.groups().at(1).daysLabel, QStringLiteral("Mar"));

        // Working hours: the availability editor, even when a dialog is asked for.
        vm.setMode(DndMode::workingHours);
        runSync(vm.editSchedule(true));
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/disponibilidad-view"); }));
        QVERIFY(!b.shown(QStringLiteral("no-molestar-dia-dialog")));
    }

    // A save answered 500 at once failed; one answered after the client's
    // time-out (kept) or whose connection closed once it was read (not kept)
    // is not known. Either way the draft stays as chosen, and saving again
    // leaves one record on the server holding it.
    void aFailedSaveKeepsTheDraftAndASecondOneLeaves_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        // Ending shared by the two rows whose outcome is unknown. The 500 is a definite failure
        // and has a complete text of its own.
        const QString next = QStringLiteral("Lo que elegiste sigue acá; «Guardar» lo envía otra vez tal cual.");
        QTest::newRow("500") << "500" << QStringLiteral("No se pudo guardar. Intentá de nuevo.");
        QTest::newRow("late") << "delay"
                              << QStringLiteral("No sabemos si se guardaron los cambios de «No molestar»: el servidor "
                                                "no respondió a tiempo. ")
                                     + next;
        QTest::newRow("cut") << "drop"
                             << QStringLiteral("No sabemos si se guardaron los cambios de «No molestar»: se cortó la "
                                               "conexión antes de que el servidor respondiera. ")
                                    + next;
    }
    void aFailedSaveKeepsTheDraftAndASecondOneLeaves()
    {
        QFETCH(QString, fault);
        DndRig b;
        b.show();
        runSync(b.preferences->load());
        // Leaves the start page first. Otherwise the return to /today-view after the second save
        // could not be told from never having moved.
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/agenda-view")));
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/agenda-view"); }));
        NoMolestarViewModel vm;
        runSync(vm.initialise());
        // This one choice is followed through the whole test: in the draft after the failure, in
        // the body of the second request, in the saved copy and in a fresh read from the server.
        vm.setAllowRequests(true);
        if (fault == QLatin1String("500"))
            b.server.faults().answerNext(kPath, DevReply::error(500, QStringLiteral("caído")));
        else if (fault == QLatin1String("delay"))
            b.server.faults().delay(kPath, 3'600'000);
        else
            b.server.faults().drop(kPath);
        auto saving = testing_support::start(vm.save());
        QVERIFY(spinUntil([&] { return b.server.requestsTo(kPath).size() == 1; }));
        // Each turn gives the event loop a moment of real time and then moves the rig's clock by
        // 1000, up to 70 × 1000 = 70000. The delayed answer is set to 3600000, far beyond that, so
        // the client's time-out has to end the save. The other two faults leave the loop as soon
        // as the save is done.
        for (int i = 0; i < 70 && !saving->done; ++i) {
            QTest::qWait(1);
            b.time.advance(1000);
        }
        QVERIFY(spinUntil([&] { return saving->done; }));
        // QTEST takes the expected text from the "error" column of the current row. A save that
        // reported no error yields an empty string and fails.
        QTEST(vm.saveError().value_or(QString()), "error");
        QVERIFY(!vm.isBusy());
        QVERIFY(b.preferences->draft());
        QVERIFY(b.preferences->draft()->dndAllowNewRequests());
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/agenda-view"));

        b.server.faults().clear();
        runSync(vm.save());
        // A save that works ends the draft, moves the choice into the saved copy and then leaves
        // the page.
        QVERIFY(!b.preferences->draft());
        QVERIFY(b.preferences->preferences().dndAllowNewRequests());
        const Json sent = *b.server.requestsTo(kPath).last().json;
        QCOMPARE(sent["dndAllowNewRequests"].get<bool>(), true);
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QLatin1String("/today-view"); }));
        // One record on the server, holding the choice.
        NotificationPreferencesService reader(*b.api);
        // A second service holds nothing yet, so what it reports after loading comes from the
        // server and not from the memory of the first one.
        runSync(reader.load());
        QVERIFY(reader.preferences().dndAllowNewRequests());
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestNoMolestarViewModel)
#include "test_no_molestar_view_model.moc"

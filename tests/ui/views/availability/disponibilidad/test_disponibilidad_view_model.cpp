/*
 * Drives DisponibilidadViewModel against a fake backend and checks what a therapist's weekly
 * availability page does when it loads, moves between weeks, edits days, copies a day and saves.
 * Faults queued on the server shape or break the replies for the daily-availability path, which
 * serves both the loading GET and the saving PUT. Expectations are then read from three places:
 * the model's drafts and labels, the server's request log, and the current route with the snackbar
 * message. A fault has to be queued before the call it should affect, since replies are chosen as
 * requests arrive. Each test builds its own backend and model, so no edits carry over between
 * tests or data rows.
 */
#include "ui/views/availability/disponibilidad/disponibilidad_view_model.h"

#include "core/snackbar_service.h"
#include "dev_reply.h"
#include "support/agenda_backend.h"

#include <QTest>

using models::AvailabilityBlock;
using models::DayDraft;
using testing_support::AgendaBackend;
using testing_support::runSync;
using Json = nlohmann::ordered_json;

namespace {

// Loads and saves share this path, so a request log filtered by it mixes GET and PUT. Tests that
// index into the log or check its size count both.
const QByteArray kDailyPath = "/api/app/staff/daily-availability";
// The pinned clinic date is Wednesday 11 March 2026; its week starts on the 9th.
const QDate kMonday(2026, 3, 9);
const QDate kToday(2026, 3, 11);

struct SlotSpec {
    QString start;
    bool available = false;
    bool blocked = false;
    std::optional<QString> reservedBy;
    bool recurring = false;
};

// Hourly slots 08:00 to 19:00; `offered` are available, 10:00 is held by a
// series of Ana (offered) and 17:00 is blocked (offered).
Json craftedDay(QDate date, bool enabled, const QStringList &offered)
{
    // Twelve slots come out, one per hour. The 10:00 and 17:00 slots carry available=true whatever
    // `offered` says, which is why these two starts keep turning up in expected lists. With
    // offered {09:00}, for example, the available starts are 09:00, 10:00 and 17:00.
    Json items = Json::array();
    for (int hour = 8; hour <= 19; ++hour) {
        // Pads the hour to two digits, so 8 gives "08:00". The tests look slots up by this exact
        // text.
        const QString start = QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
        Json slot;
        slot["start"] = start.toStdString();
        slot["available"] = offered.contains(start) || hour == 10 || hour == 17;
        slot["blocked"] = hour == 17;
        slot["reservedBy"] = hour == 10 ? Json("Ana Sosa") : Json(nullptr);
        slot["recurring"] = hour == 10;
        items.push_back(slot);
    }
    // The enabled flag is separate from the slots: a closed day still carries its available
    // starts, and the tests depend on those surviving.
    return Json{{"date", date.toString(Qt::ISODate).toStdString()},
                {"enabled", enabled},
                {"followsWeekly", true},
                {"slots", items}};
}

// The current week: Monday to Friday open 09–12, Saturday and Sunday closed.
Json craftedWeek(QDate monday = kMonday, int from = 0, int to = 6)
{
    // `from` and `to` are day offsets from `monday`, both included, so (2, 3) yields just
    // Wednesday and Thursday. Offsets 5 and 6 are closed yet keep 09:00 available, which lets
    // tests tell "closed" apart from "nothing offered".
    Json days = Json::array();
    for (int i = from; i <= to; ++i) {
        const bool open = i < 5;
        days.push_back(craftedDay(monday.addDays(i), open,
                                  open ? QStringList{QStringLiteral("09:00"), QStringLiteral("11:00"),
                                                     QStringLiteral("12:00")}
                                       : QStringList{QStringLiteral("09:00")}));
    }
    return days;
}

// Reads the raw available flag, so held and blocked slots are listed too, and so are the starts of
// a closed day. A date without a draft gives an empty list, the same as a draft with nothing
// available; check draftFor where that difference matters.
QStringList offeredStarts(const DisponibilidadViewModel &vm, QDate date)
{
    QStringList starts;
    if (const DayDraft *draft = vm.draftFor(date))
        for (const auto &slot : draft->hourSlots)
            if (slot.available())
                starts << slot.start();
    return starts;
}

int getCount(AgendaBackend &b)
{
    // Counts loads alone; a PUT to the same path adds nothing.
    int count = 0;
    for (const DevRequest &request : b.server.requestsTo(kDailyPath))
        count += request.method == "GET";
    return count;
}

// A backend plus a model whose first week is already loaded. The backend is declared first, so it
// exists before the model is built and is destroyed after it. Passing false skips the crafted
// reply and loads the week the backend itself is seeded with.
struct Loaded {
    AgendaBackend b;
    std::unique_ptr<DisponibilidadViewModel> vm;
    explicit Loaded(bool crafted = true)
    {
        // Queued ahead of load() because it must answer that first request. It covers one request,
        // so later weeks get the backend's own data unless a test queues another reply.
        if (crafted)
            b.server.faults().answerNext(kDailyPath, DevReply::json(craftedWeek()), 1);
        vm = std::make_unique<DisponibilidadViewModel>();
        runSync(vm->load());
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot with the same name plus `_data` supplies its
// rows, and the test body then runs once per row.
class TestDisponibilidadViewModel : public QObject
{
    Q_OBJECT

private slots:
    // "Guardar disponibilidad" is offered only where it acts on something:
    // never on a page whose load failed with nothing changed (it would go
    // back saving nothing), always once a day was changed, even while the
    // next week failed to load.
    void theSaveIsOfferedOnlyWhereItActs_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("offered");
        QTest::newRow("loaded") << QStringLiteral("loaded") << true;
        QTest::newRow("first load failed") << QStringLiteral("failed") << false;
        QTest::newRow("unreadable first load") << QStringLiteral("unreadable") << false;
        // The state text doubles as a small script: the "then failed" ending asks for a second,
        // failing week, and a "changed" start asks for an edit before it. "unchanged then failed"
        // begins with "un", so it does not match the edit check.
        QTest::newRow("changed, then the next week failed") << QStringLiteral("changed then failed") << true;
        QTest::newRow("unchanged, then the next week failed") << QStringLiteral("unchanged then failed") << false;
    }

    void theSaveIsOfferedOnlyWhereItActs()
    {
        QFETCH(QString, state);
        QFETCH(bool, offered);
        AgendaBackend b;
        // The two broken replies differ in kind. One is an HTTP 500; the other is well-formed JSON
        // whose elements are numbers instead of day objects. Both must count as a failed page
        // load.
        if (state == u"failed")
            b.server.faults().status(kDailyPath, 500, 1);
        else if (state == u"unreadable")
            b.server.faults().answerNext(kDailyPath, DevReply::json(Json::array({1, 2})), 1);
        DisponibilidadViewModel vm;
        runSync(vm.load());
        if (state.endsWith(u"then failed")) {
            // The first week has to load properly here, or the failure checked at the end could
            // come from the wrong request.
            QVERIFY(!vm.pageLoadFailed());
            if (state.startsWith(u"changed"))
                vm.markWholeDay();
            b.server.faults().status(kDailyPath, 500, 1);
            runSync(vm.nextWeek());
        }
        // The flag follows the week on display. In the "then failed" rows the first week's drafts
        // are still held, yet the page counts as failed because the second week did not arrive.
        QCOMPARE(vm.pageLoadFailed(), state != u"loaded");
        // In the "changed" row the edited day belongs to the earlier week, so saving still has
        // something to send even though the displayed week failed.
        QCOMPARE(vm.saveOffered(), offered);
    }

    void loadsOnlyTheMissingSpanAndKeepsEveryDraft()
    {
        // Uses the backend's own seeded week, because the held, blocked and closed days checked
        // below come from it and not from craftedWeek().
        Loaded l(false);
        AgendaBackend &b = l.b;
        DisponibilidadViewModel &vm = *l.vm;
        QCOMPARE(vm.today(), kToday);
        QCOMPARE(vm.selectedDate(), kToday);
        QCOMPARE(vm.weekDates().first(), kMonday);
        QCOMPARE(getCount(b), 1);
        QCOMPARE(b.server.requestsTo(kDailyPath).first().rawQuery, QByteArray("from=2026-03-09&to=2026-03-15"));
        QCOMPARE(vm.drafts().size(), 7);
        // The seeded week: the supervision blocks Friday's afternoon, the
        // Wednesday series holds 16:00 and Sunday is closed.
        QVERIFY(vm.slotAt(kMonday.addDays(4), QStringLiteral("17:00"))->blocked());
        QVERIFY(vm.slotAt(kToday, QStringLiteral("16:00"))->recurring());
        QCOMPARE(vm.countLabel(kMonday.addDays(6)), QStringLiteral("Cerrado"));

        // A fully cached week asks nothing.
        runSync(vm.load());
        QCOMPARE(getCount(b), 1);

        // Next week answers only its Wednesday and Thursday; the Wednesday is
        // edited, then the retry asks Monday to Sunday and keeps the edit.
        const QDate nextMonday = kMonday.addDays(7);
        // A partial reply adds two drafts to the seven already held, making nine, and leaves gaps
        // on both sides of Wednesday and Thursday.
        b.server.faults().answerNext(kDailyPath, DevReply::json(craftedWeek(nextMonday, 2, 3)), 1);
        runSync(vm.nextWeek());
        QCOMPARE(vm.selectedDate(), kToday.addDays(7));
        QCOMPARE(vm.drafts().size(), 9);
        // Acts on the selected date, which nextWeek() moved to Wednesday the 18th, one of the two
        // days that did arrive.
        vm.clearDay();
        QVERIFY(vm.selected()->edited);
        runSync(vm.load());
        // Missing days are asked for as one range from the first gap to the last. Monday and
        // Sunday are both missing, so the range also spans the two cached days. The five new days
        // bring nine drafts to fourteen, and the edited Wednesday must not be overwritten by the
        // fresh answer.
        QCOMPARE(b.server.requestsTo(kDailyPath).last().rawQuery, QByteArray("from=2026-03-16&to=2026-03-22"));
        QCOMPARE(vm.drafts().size(), 14);
        QVERIFY(vm.selected()->edited);
        QVERIFY(offeredStarts(vm, kToday.addDays(7)).size() == 2); // the held and blocked ones

        // A failed load flags the model; the drafts stay; the next load clears it.
        b.server.faults().answerNext(kDailyPath, DevReply::error(500, QStringLiteral("caído")), 1);
        runSync(vm.nextWeek());
        QVERIFY(vm.loadFailed());
        // The selection has moved on to the 25th, a date with no draft, so there is no selected
        // draft until the retry succeeds.
        QVERIFY(!vm.selected());
        QCOMPARE(vm.drafts().size(), 14);
        runSync(vm.load());
        QVERIFY(!vm.loadFailed());
        QVERIFY(vm.selected());
    }

    void weekMovesKeepTheWeekdayAndNeverGoBeforeThisWeek()
    {
        Loaded l;
        DisponibilidadViewModel &vm = *l.vm;
        QVERIFY(vm.isCurrentWeek());
        QVERIFY(!vm.canGoBackWeek());
        const int before = getCount(l.b);
        // Going back from the current week does nothing at all: the week start stays and no
        // request goes out.
        runSync(vm.previousWeek());
        QCOMPARE(vm.weekStart(), kMonday);
        QCOMPARE(getCount(l.b), before);
        vm.selectDay(kMonday.addDays(5));
        // Three steps from Saturday the 14th lead to the week of 30 March, 21 days after kMonday,
        // with Saturday 4 April selected (5 + 21 = 26 days).
        for (int i = 0; i < 3; ++i)
            runSync(vm.nextWeek());
        QCOMPARE(vm.weekStart(), kMonday.addDays(21));
        QCOMPARE(vm.selectedDate(), kMonday.addDays(26));
        QVERIFY(vm.canGoBackWeek());
        runSync(vm.goToCurrentWeek());
        QCOMPARE(vm.weekStart(), kMonday);
        // Returning to the current week keeps the weekday, so Saturday the 14th is selected and
        // not today's Wednesday.
        QCOMPARE(vm.selectedDate(), kMonday.addDays(5));
        QVERIFY(vm.isCurrentWeek());
    }

    void editsFollowTheirReopenRules_data()
    {
        // Each row names a weekday, a comma-separated list of edits, and the state expected
        // afterwards. An edit is an action with colon-separated arguments: "set:14:00:1" turns
        // 14:00 on, while "quick:0" and "chip:1" carry an index into AvailabilityBlock::all().
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("edits");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("edited");
        const QString held = QStringLiteral("10:00");
        const QString blocked = QStringLiteral("17:00");
        // Saturday (6) is closed with 09:00 flagged; Monday (1) open with 09, 11, 12.
        QTest::newRow("slot on in a closed day reopens it alone")
            << 6 << "set:14:00:1" << true << QStringList{held, "14:00", blocked} << true;
        // Turning a slot off leaves a closed day untouched, so 09:00 stays flagged. Compare the
        // row before: turning 14:00 on reopens the day and drops the old 09:00, because reopening
        // starts from that one slot.
        QTest::newRow("slot off in a closed day changes nothing")
            << 6 << "set:09:00:0" << false << QStringList{"09:00", held, blocked} << false;
        QTest::newRow("held slot ignored") << 1 << "set:10:00:0" << true
                                           << QStringList{"09:00", held, "11:00", "12:00", blocked} << false;
        QTest::newRow("Mañana on a closed day") << 6 << "quick:0" << true
                                                << QStringList{"08:00", "09:00", held, "11:00", "12:00", blocked}
                                                << true;
        // The first mark reopens Saturday and turns on 08:00, 09:00, 11:00 and 12:00; the second
        // finds them all on and turns them off. The day stays open with just the held and blocked
        // starts.
        QTest::newRow("Mañana twice") << 6 << "quick:0,quick:0" << true << QStringList{held, blocked} << true;
        // Unlike the quick mark, the chip adds 13:00 to 16:00 without opening the day and keeps
        // the 09:00 that was already there.
        QTest::newRow("chip keeps a closed day closed")
            << 6 << "chip:1" << false << QStringList{"09:00", held, "13:00", "14:00", "15:00", "16:00", blocked}
            << true;
        QTest::newRow("clear day") << 1 << "clear" << true << QStringList{held, blocked} << true;
        QTest::newRow("whole day on a closed day")
            << 6 << "whole" << true
            << QStringList{"08:00", "09:00", held, "11:00", "12:00", "13:00", "14:00", "15:00", "16:00", blocked,
                           "18:00", "19:00"}
            << true;
        // The toggle switches 09:00 off and marks the draft edited although the day is closed,
        // whereas setSlotAt leaves the same slot alone.
        QTest::newRow("compact toggle ignores enabled")
            << 6 << "toggle:09:00" << false << QStringList{held, blocked} << true;
        QTest::newRow("compact toggle of a held slot") << 1 << "toggle:10:00" << true
                                                       << QStringList{"09:00", held, "11:00", "12:00", blocked}
                                                       << false;
    }

    void editsFollowTheirReopenRules()
    {
        QFETCH(int, weekday);
        QFETCH(QString, edits);
        QFETCH(bool, enabled);
        QFETCH(QStringList, offered);
        QFETCH(bool, edited);
        Loaded l;
        DisponibilidadViewModel &vm = *l.vm;
        const QDate date = kMonday.addDays(weekday - 1);
        // Starts from a day that no row edits (rows use Monday and Saturday), so the check after
        // setSlotAt can tell whether the selection moved.
        vm.selectDay(kToday);
        for (const QString &step : edits.split(QLatin1Char(','))) {
            // The time itself contains a colon, so "set:14:00:1" splits into set, 14, 00 and 1,
            // and the time is joined again from the two middle parts.
            const QStringList parts = step.split(QLatin1Char(':'));
            if (parts[0] == QLatin1String("set")) {
                const QString time = parts[1] + QLatin1Char(':') + parts[2];
                vm.setSlotAt(date, time, parts[3] == QLatin1String("1"));
                // A held or blocked slot is ignored outright: the selection stays.
                const bool held = time == QLatin1String("10:00") || time == QLatin1String("17:00");
                // Selecting the date and changing the slot are separate effects: turning off 09:00
                // on a closed Saturday edits nothing but still selects that Saturday.
                QCOMPARE(vm.selectedDate(), held ? kToday : date);
                continue;
            }
            // The remaining actions work on the selected day, so the target date has to be
            // selected first.
            vm.selectDay(date);
            if (parts[0] == QLatin1String("quick"))
                vm.quickMark(AvailabilityBlock::all().at(parts[1].toInt()));
            else if (parts[0] == QLatin1String("chip"))
                vm.toggleBlock(AvailabilityBlock::all().at(parts[1].toInt()));
            else if (parts[0] == QLatin1String("clear"))
                vm.clearDay();
            else if (parts[0] == QLatin1String("whole"))
                vm.markWholeDay();
            else if (parts[0] == QLatin1String("toggle"))
                vm.toggleSlot(*vm.slotAt(date, parts[1] + QLatin1Char(':') + parts[2]));
        }
        const DayDraft *draft = vm.draftFor(date);
        QCOMPARE(draft->enabled, enabled);
        QCOMPARE(offeredStarts(vm, date), offered);
        QCOMPARE(draft->edited, edited);
        // The held and blocked slots kept their flags and their holders.
        QCOMPARE(vm.slotAt(date, QStringLiteral("10:00"))->reservedBy().value_or(QString()), QStringLiteral("Ana Sosa"));
        QVERIFY(vm.slotAt(date, QStringLiteral("17:00"))->blocked());
    }

    void copyToTakesTheSourceStartsOnEveryTargetSlot()
    {
        Loaded l;
        DisponibilidadViewModel &vm = *l.vm;
        vm.selectDay(kMonday.addDays(5)); // Saturday, closed, 09 + held + blocked flagged
        vm.setEnabled(true);
        // Drops the 09:00 that Saturday carried while closed. With 15:00 toggled on afterwards,
        // the source starts are exactly 10:00, 15:00 and 17:00.
        vm.clearDay();
        vm.setRepeatWeekly(false);
        vm.toggleSlot(*vm.slotAt(vm.selectedDate(), QStringLiteral("15:00")));
        // Monday and Sunday take it; the selected date and a date without draft are skipped.
        vm.copyTo({kMonday, kMonday.addDays(6), kMonday.addDays(5), kMonday.addDays(30)});
        for (const QDate &target : {kMonday, kMonday.addDays(6)}) {
            // The copy replaces the target's starts instead of adding to them: Monday loses its
            // own 09:00, 11:00 and 12:00. The open state and the weekly repeat travel with the
            // starts, and the closed Sunday opens.
            const DayDraft *draft = vm.draftFor(target);
            QVERIFY(draft->enabled);
            QVERIFY(!draft->repeatWeekly);
            QVERIFY(draft->edited);
            // The held and blocked starts were on in the source, so they are on here too.
            QCOMPARE(offeredStarts(vm, target), (QStringList{"10:00", "15:00", "17:00"}));
        }
        QVERIFY(!vm.draftFor(kMonday.addDays(1))->edited);
        // Copying to a date that was not loaded creates no draft for it.
        QVERIFY(!vm.draftFor(kMonday.addDays(30)));

        // A target lacking a start does not get it.
        vm.selectDay(kMonday.addDays(1));
        // The source now offers every hour from 08:00 to 19:00, so any start absent from the
        // target afterwards is absent because the target has no such slot.
        vm.markWholeDay();
        // This day holds just two slots, one of them at a half hour the source does not have. The
        // slots also omit blocked, reservedBy and recurring, and the day still loads.
        l.b.server.faults().answerNext(
            kDailyPath,
            DevReply::json(Json::array({Json{{"date", "2026-03-16"}, {"enabled", false}, {"followsWeekly", true},
                                             {"slots", Json::array({Json{{"start", "07:30"}, {"available", false}},
                                                                    Json{{"start", "09:00"}, {"available", false}}})}}})),
            1);
        runSync(vm.nextWeek());
        vm.selectDay(kMonday.addDays(1));
        runSync(vm.previousWeek());
        vm.copyTo({kMonday.addDays(7)});
        // 09:00 exists on both sides and is turned on; 07:30 has no match in the source and stays
        // off. The size check confirms that the source's other hours were not added as new slots.
        QCOMPARE(offeredStarts(vm, kMonday.addDays(7)), QStringList{"09:00"});
        QCOMPARE(vm.draftFor(kMonday.addDays(7))->hourSlots.size(), 2);
    }

    void textsReadAsTheTherapistExpects()
    {
        Loaded l;
        DisponibilidadViewModel &vm = *l.vm;
        QCOMPARE(vm.weekLabel(), QStringLiteral("Semana del 9 al 15"));
        QCOMPARE(vm.monthLabel(), QStringLiteral("Marzo 2026"));
        QCOMPARE(vm.selectedDayLabel(), QStringLiteral("miércoles 11"));
        QCOMPARE(vm.dayTitle(), QStringLiteral("Atiendo el miércoles 11"));
        QCOMPARE(vm.repeatTitle(), QStringLiteral("Repetir todos los miércoles"));
        QCOMPARE(vm.daySubtitle(), QStringLiteral("Marca los horarios que quieres ofrecer"));
        // Wednesday: 09, 11, 12 free; the held 10:00 and the blocked 17:00 are not.
        QCOMPARE(vm.countLabel(kToday), QStringLiteral("3 libres"));
        QCOMPARE(vm.summaryLead(), QStringLiteral("Mié 11: 3 horarios libres"));
        QCOMPARE(vm.summaryTail(), QStringLiteral("1 reservado"));
        QCOMPARE(vm.offNote(),
                 QStringLiteral("Tienes 1 sesión reservada este día. Se mantienen; solo dejas de recibir nuevas "
                                "solicitudes."));
        // Five open days with three free slots each make 15. The 09:00 flagged on the closed
        // Saturday and Sunday is not counted, but their reservations are: one per day over seven
        // days gives the 7 in the detail text.
        QCOMPARE(vm.weekFreeLabel(), QStringLiteral("15 horarios"));
        QCOMPARE(vm.weekSummaryDetail(), QStringLiteral("disponibles esta semana · 7 ya reservados"));

        // One free slot: "1 libres" in the count, the singular in the summary.
        vm.clearDay();
        vm.toggleSlot(*vm.slotAt(kToday, QStringLiteral("08:00")));
        QCOMPARE(vm.countLabel(kToday), QStringLiteral("1 libres"));
        QCOMPARE(vm.summaryLead(), QStringLiteral("Mié 11: 1 horario libre"));
        vm.selectDay(kMonday.addDays(5));
        QCOMPARE(vm.repeatTitle(), QStringLiteral("Repetir todos los sábados"));
        QCOMPARE(vm.summaryLead(), QStringLiteral("Sáb 14: cerrado"));
        QCOMPARE(vm.daySubtitle(), QStringLiteral("Este día no aparece en tu link"));
        // 40 days after 9 March is Saturday 18 April, which has no draft. The summary then shows
        // the date without claiming it is closed or free, and the count label is empty.
        vm.selectDay(kMonday.addDays(40));
        QCOMPARE(vm.summaryLead(), QStringLiteral("Sáb 18"));
        QCOMPARE(vm.summaryTail(), QStringLiteral("0 reservados"));
        QCOMPARE(vm.offNote(), QStringLiteral("No se ofrecerán horarios este día."));
        QCOMPARE(vm.countLabel(kMonday.addDays(40)), QString());
    }

    void weekAcrossTwoMonthsNamesBoth()
    {
        // Wednesday 2 March 2022: its week runs from Monday 28 February.
        AgendaBackend b(QSize(1280, 800), 1'646'233'200'000'000LL);
        // No load is run: the week label depends on the dates alone, not on drafts.
        DisponibilidadViewModel vm;
        QCOMPARE(vm.weekLabel(), QStringLiteral("Semana del 28 feb al 6 mar"));
    }

    void saveSendsEditedDraftsEarliestFirst()
    {
        Loaded l;
        AgendaBackend &b = l.b;
        DisponibilidadViewModel &vm = *l.vm;
        b.show();
        // The service has to be in the locator and attached to the host before a save fails, since
        // the test reads the failure message from this instance.
        auto *snackbar = new core::SnackbarService(b.time);
        core::locator().replace<core::SnackbarService>(snackbar);
        snackbar->attach(b.host);
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/dias-libres-view")));

        // Nothing edited: back without a request.
        runSync(vm.save());
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/today-view"));
        // The single request is the load's GET. This size counts every method, so it also proves
        // that no PUT was sent.
        QCOMPARE(b.server.requestsTo(kDailyPath).size(), 1);

        testing_support::start(b.navigation->navigateTo(QStringLiteral("/dias-libres-view")));
        // Thursday is edited before Monday on purpose: the body expected below lists Monday first,
        // which shows that the order comes from the dates and not from the order of editing.
        vm.selectDay(kMonday.addDays(3));
        vm.clearDay();
        vm.selectDay(kMonday);
        vm.setRepeatWeekly(false);

        // A failure keeps every edit, shows the snackbar and stays.
        b.server.faults().answerNext(kDailyPath, DevReply::error(500, QStringLiteral("caído")), 1);
        runSync(vm.save());
        QCOMPARE(snackbar->currentMessage(), QStringLiteral("No se pudo guardar la disponibilidad"));
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/dias-libres-view"));
        QVERIFY(vm.draftFor(kMonday)->edited && vm.draftFor(kMonday.addDays(3))->edited);
        QCOMPARE(offeredStarts(vm, kMonday.addDays(3)), (QStringList{"10:00", "17:00"}));
        // The busy key must be released after a failure as well, or the retry below could not be
        // relied on.
        QVERIFY(!vm.busy(DisponibilidadViewModel::saveKey()));

        runSync(vm.save());
        // Taking the last request also shows that no reload follows the successful save.
        const DevRequest put = b.server.requestsTo(kDailyPath).last();
        QCOMPARE(put.method, QByteArray("PUT"));
        // The comparison is between dumped texts and ordered_json keeps insertion order, so the
        // keys here must stand in the order the model writes them. The hours include the held
        // 10:00 and the blocked 17:00, because every available start is sent.
        const Json expected = Json::parse(R"({"days": [
            {"date": "2026-03-09", "enabled": true, "repeatWeekly": false,
             "hours": ["09:00", "10:00", "11:00", "12:00", "17:00"]},
            {"date": "2026-03-12", "enabled": true, "repeatWeekly": true, "hours": ["10:00", "17:00"]}]})");
        QCOMPARE(QString::fromStdString(put.json->dump()), QString::fromStdString(expected.dump()));
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/today-view"));
        // The stored days replaced the edited drafts; untouched ones were dropped.
        QVERIFY(!vm.draftFor(kMonday)->edited);
        QVERIFY(!vm.draftFor(kMonday)->repeatWeekly);
        QVERIFY(!vm.draftFor(kMonday.addDays(1)));
    }

    // A save answered after the client's time-out (kept) or whose connection
    // closed once it was read (not kept) is not known, and the snackbar says
    // so; every edit stays, and saving again sends the same days once more
    // and leaves.
    void aSaveWithNoAnswerKeepsTheEditsAndSaysItIsNotKnown_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("late") << "delay" << QStringLiteral("el servidor no respondió a tiempo");
        QTest::newRow("cut") << "drop" << QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
    }
    void aSaveWithNoAnswerKeepsTheEditsAndSaysItIsNotKnown()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        Loaded l;
        AgendaBackend &b = l.b;
        DisponibilidadViewModel &vm = *l.vm;
        b.show();
        auto *snackbar = new core::SnackbarService(b.time);
        core::locator().replace<core::SnackbarService>(snackbar);
        snackbar->attach(b.host);
        testing_support::start(b.navigation->navigateTo(QStringLiteral("/dias-libres-view")));
        vm.selectDay(kMonday);
        vm.setRepeatWeekly(false);
        // Both faults affect a single request, so the second save further down gets a normal
        // answer. The delay is long enough that the client's time-out ends the save before any
        // reply arrives.
        if (fault == QLatin1String("delay"))
            b.server.faults().delay(kDailyPath, 3'600'000);
        else
            b.server.faults().drop(kDailyPath);
        // Started without waiting for the end, because the test must move the fake clock while the
        // save is still pending.
        auto saving = testing_support::start(vm.save());
        // Two requests are the load's GET and this PUT. The clock stays still until the server has
        // the PUT; advancing earlier could time the save out before it was ever received.
        QVERIFY(testing_support::spinUntil([&] { return b.server.requestsTo(kDailyPath).size() == 2; }));
        // Each turn lets the real event loop run for a moment and then moves the fake clock one
        // step, stopping as soon as the save finishes. The bound of 70 turns keeps a save that
        // does not finish from looping forever.
        for (int i = 0; i < 70 && !saving->done; ++i) {
            QTest::qWait(1);
            b.time.advance(1000);
        }
        QVERIFY(testing_support::spinUntil([&] { return saving->done; }));
        QCOMPARE(snackbar->currentMessage(),
                 QStringLiteral("No sabemos si se guardó la disponibilidad: %1. Tus cambios siguen acá; «Guardar "
                                "disponibilidad» los envía otra vez tal cual.")
                     .arg(cause));
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/dias-libres-view"));
        QVERIFY(vm.draftFor(kMonday)->edited);
        QVERIFY(!vm.draftFor(kMonday)->repeatWeekly);

        runSync(vm.save());
        const QList<DevRequest> sent = b.server.requestsTo(kDailyPath);
        // One GET and two PUTs: the client did not repeat the unanswered save by itself, so the
        // third request comes from the second save() call.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(2).method, QByteArray("PUT"));
        QCOMPARE(QString::fromStdString(sent.at(2).json->dump()), QString::fromStdString(sent.at(1).json->dump()));
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/today-view"));
    }
};

// Supplies main() and runs the class above. As that Q_OBJECT class is defined in a .cpp file, its
// moc output has to be included here, after the definition, or the meta-object code would be
// missing at link time.
QTEST_MAIN(TestDisponibilidadViewModel)
#include "test_disponibilidad_view_model.moc"

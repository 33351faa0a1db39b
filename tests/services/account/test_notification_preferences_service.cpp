#include "core/http_failure.h"
#include "dev_reply.h"
#include "services/account/notification_preferences_service.h"
#include "support/agenda_backend.h"

#include <QSignalSpy>
#include <QTest>

using models::NotificationPreferences;
using models::TimeRange;
using models::WeekDaySchedule;
using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using Json = nlohmann::ordered_json;

namespace {

// Loads and saves use the same address, so request counts include the first load, and a fault set
// here hits whichever of the two comes next.
const QByteArray kPath = "/api/app/notification-preferences";

// Puts a day on one line for comparison: an enabled day with two ranges gives "on
// 09:00-13:00,15:00-19:00". A disabled day without ranges gives "off " with the blank at the end,
// which the expected texts must keep.
QString dayText(const WeekDaySchedule &day)
{
    QStringList ranges;
    for (const TimeRange &range : day.ranges())
        ranges << range.start + QLatin1Char('-') + range.end;
    return (day.enabled() ? QStringLiteral("on ") : QStringLiteral("off ")) + ranges.join(QLatin1Char(','));
}

} // namespace

class TestNotificationPreferencesService : public QObject
{
    Q_OBJECT

private slots:
    void startsWithProductNewsOffAndLoadsTheSeededWeek()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        QVERIFY(!service.preferences().enabled(StaffNotificationCategory::productNews));
        // Product news is the one category turned off before anything is loaded.
        QCOMPARE(service.preferences().disabled().size(), 1);
        QVERIFY(!service.preferences().dndEnabled());
        QCOMPARE(service.editingWeekday(), 1);
        QVERIFY(!service.draft());

        QSignalSpy changed(&service, &NotificationPreferencesService::changed);
        runSync(service.load());
        QCOMPARE(changed.size(), 1);
        const NotificationPreferences &p = service.preferences();
        QVERIFY(p.dndEnabled());
        QCOMPARE(p.dndMode(), DndMode::custom);
        // The list starts on Monday, so positions 0 to 4 are the working days and 5 and 6 the
        // weekend.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(dayText(p.customSchedule().at(i)), QStringLiteral("on 09:00-13:00,15:00-19:00"));
        QCOMPARE(dayText(p.customSchedule().at(5)), QStringLiteral("off "));
        QCOMPARE(dayText(p.customSchedule().at(6)), QStringLiteral("off "));

        // Replaced from outside: nobody is told.
        service.setPreferences(NotificationPreferences());
        QCOMPARE(changed.size(), 1);
    }

    void anEmptyAnswerToTheLoadReadsAsAnEmptyObject()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        // The body is empty although the status is 200, so the service has nothing to parse.
        b.server.faults().answerNext(kPath, DevReply::empty(200));
        runSync(service.load());
        // The product news default is gone: an empty object turns nothing off, so the load did
        // replace the initial record.
        QVERIFY(service.preferences().disabled().isEmpty());
        QVERIFY(!service.preferences().dndEnabled());
        // The week is filled up to seven days even when the answer names none.
        QCOMPARE(service.preferences().customSchedule().size(), 7);
    }

    void aSaveSendsTheWholeRecordAndEndsTheDraft()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        runSync(service.load());
        service.beginDraft();
        QVERIFY(service.draft());
        // Days are numbered from 1 for Monday to 7 for Sunday, so this one ends up at position 6
        // of the week.
        service.setDraftDay(WeekDaySchedule(7, true, {TimeRange{"10:00", "11:00"}}));
        // workingCopy() gives the draft while there is one, so this change is added to the Sunday
        // just set. Starting from preferences() instead would lose that day.
        service.updateDraft(service.workingCopy().copyWith({.dndAllowNewRequests = true}));
        // Editing the draft must not reach the saved copy before the save succeeds.
        QVERIFY(!service.preferences().dndAllowNewRequests());

        QSignalSpy changed(&service, &NotificationPreferencesService::changed);
        runSync(service.save(service.workingCopy()));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!service.draft());
        QVERIFY(service.preferences().dndAllowNewRequests());
        QCOMPARE(dayText(service.preferences().customSchedule().at(6)), QStringLiteral("on 10:00-11:00"));

        const Json sent = *b.server.requestsTo(kPath).last().json;
        QCOMPARE(sent["dndAllowNewRequests"].get<bool>(), true);
        // Five working days and Sunday make six. Saturday is off and has no ranges, and it is not
        // sent.
        QCOMPARE(sent["customSchedule"].size(), std::size_t(6));
        // Sunday is day 7 in the program but travels as 0, and still comes last.
        QCOMPARE(sent["customSchedule"].back()["dayOfWeek"].get<int>(), 0);

        // The stand-in kept it: a fresh load reads the same week.
        NotificationPreferencesService again(*b.api);
        // Uses a second service, so the week can only have come from the server and not from the
        // first one's memory.
        runSync(again.load());
        QCOMPARE(dayText(again.preferences().customSchedule().at(6)), QStringLiteral("on 10:00-11:00"));
    }

    void anEmptyAnswerToTheSaveAdoptsWhatWasSent()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        // A draft can be set without beginDraft() and without a load before it.
        service.updateDraft(NotificationPreferences().copyWith({.dndEnabled = true, .dndMode = DndMode::custom}));
        // A 204 carries no record to adopt, so the values that were sent must become the saved
        // ones.
        b.server.faults().answerNext(kPath, DevReply::empty(204));
        runSync(service.save(service.workingCopy()));
        QVERIFY(!service.draft());
        QVERIFY(service.preferences().dndEnabled());
        QCOMPARE(service.preferences().dndMode(), DndMode::custom);
        QCOMPARE(service.preferences().customSchedule().size(), 7);
    }

    void aFailedSaveChangesNothing()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        runSync(service.load());
        service.beginDraft();
        service.updateDraft(service.workingCopy().copyWith({.dndEnabled = false}));
        QSignalSpy changed(&service, &NotificationPreferencesService::changed);
        b.server.faults().answerNext(kPath, DevReply::error(500, QStringLiteral("caído")));
        // The save throws to its caller. The checks below show that no change is announced, that
        // the draft keeps the edit for another try, and that the saved copy still has
        // do-not-disturb on.
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(service.save(service.workingCopy())));
        QCOMPARE(changed.size(), 0);
        QVERIFY(service.draft());
        QVERIFY(!service.draft()->dndEnabled());
        QVERIFY(service.preferences().dndEnabled());

        // A reply whose week is of the wrong kind fails the same way.
        b.server.faults().answerNext(kPath, DevReply::json(Json{{"customSchedule", {{{"dayOfWeek", "1"}}}}}));
        // The day number is text here, so reading the reply throws. That must happen before the
        // saved copy is replaced or the draft dropped, or the service would be left half updated.
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, runSync(service.save(service.workingCopy())));
        QVERIFY(service.draft());
        QVERIFY(service.preferences().dndEnabled());
    }

    void aDayWithoutADraftStartsOneFromTheSavedCopy()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        runSync(service.load());
        QSignalSpy changed(&service, &NotificationPreferencesService::changed);
        // No beginDraft() came first, so the service copies the saved record into a draft and then
        // replaces Tuesday, which is day 2 and position 1.
        service.setDraftDay(WeekDaySchedule(2, false, {}));
        // Starting the draft and changing the day count as one change, not two.
        QCOMPARE(changed.size(), 1);
        QVERIFY(service.draft());
        QCOMPARE(dayText(service.draft()->customSchedule().at(1)), QStringLiteral("off "));
        QCOMPARE(service.draft()->customSchedule().at(1).label(), QStringLiteral("Martes"));
        QCOMPARE(dayText(service.draft()->customSchedule().at(0)), QStringLiteral("on 09:00-13:00,15:00-19:00"));
        // The new draft is a full copy, not a record holding only the edited day.
        QVERIFY(service.draft()->dndEnabled());
        // The saved copy is untouched.
        QCOMPARE(dayText(service.preferences().customSchedule().at(1)), QStringLiteral("on 09:00-13:00,15:00-19:00"));
    }

    void loadedOnlyAfterALoadSucceeded()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        QVERIFY(!service.loaded());
        // The fault is used up by one request, so the next load gets through.
        b.server.faults().status(kPath, 500);
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(service.load()));
        QVERIFY(!service.loaded());
        runSync(service.load());
        QVERIFY(service.loaded());
        b.server.faults().status(kPath, 500);
        QVERIFY_THROWS_EXCEPTION(core::HttpFailure, runSync(service.load()));
        // A later failure does not take the flag back: the values from the earlier load are still
        // there.
        QVERIFY(service.loaded());
    }

    // The second save waits for the first reply; the screen keeps the newest
    // change until the last reply, which the server confirmed.
    void savesGoOutOneAtATimeInOrder()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        runSync(service.load());
        const NotificationPreferences first = service.preferences().copyWith({.disabled = QList<StaffNotificationCategory>{}});
        // Built on the first change, as when someone switches two settings in quick succession.
        // The two differ only in planUsage, so each request can be recognised below.
        const NotificationPreferences second =
            first.copyWith({.disabled = QList<StaffNotificationCategory>{StaffNotificationCategory::planUsage}});
        // Set after the load, so the two held requests are the two saves.
        b.server.faults().hold(kPath, 2);
        // Shows the change before it is saved; save() then only has to confirm it.
        service.setPreferences(first);
        auto one = start(service.save(first));
        QVERIFY(spinUntil([&] { return b.server.heldCount() == 1; }));
        service.setPreferences(second);
        auto two = start(service.save(second));
        // The waiting save counts as pending although its request has not gone out.
        QCOMPARE(service.pendingSaves(), 2);
        // Waits in real time so that a second request sent too early would have arrived and be
        // counted below.
        QTest::qWait(50);
        QCOMPARE(b.server.requestsTo(kPath).size(), 2); // the load and the held first save
        b.server.releaseHeld();
        // The second request shows up at the server only after the first reply has been released.
        QVERIFY(spinUntil([&] { return one->done && b.server.heldCount() == 1; }));
        // The first reply is confirmed but the second change stays on screen.
        QVERIFY(service.confirmed().disabled().isEmpty());
        // Adopting the first reply here would make the switch jump back on screen while the second
        // save is still on its way.
        QVERIFY(!service.preferences().enabled(StaffNotificationCategory::planUsage));
        b.server.releaseHeld();
        QVERIFY(spinUntil([&] { return two->done; }));
        QVERIFY(!two->error);
        // The requests in order are the load, the first save and the second save, so the saves are
        // at 1 and 2.
        const QList<DevRequest> puts = b.server.requestsTo(kPath);
        QCOMPARE(puts.size(), 3);
        // An omitted list and an empty one are both accepted, since value() falls back to an empty
        // array.
        QVERIFY(puts[1].json->value("disabledCategories", Json::array()) == Json::array());
        // planUsage is the only category off in the second change, so 128 is the number it travels
        // as.
        QVERIFY(puts[2].json->value("disabledCategories", Json::array()) == Json::array({128}));
        QVERIFY(!service.preferences().enabled(StaffNotificationCategory::planUsage));
        QVERIFY(!service.confirmed().enabled(StaffNotificationCategory::planUsage));
        QCOMPARE(service.pendingSaves(), 0);
    }

    void aFailedSaveDropsTheSavesQueuedBehindIt()
    {
        AgendaBackend b;
        NotificationPreferencesService service(*b.api);
        runSync(service.load());
        const NotificationPreferences before = service.confirmed();
        b.server.faults().hold(kPath);
        const NotificationPreferences first = before.copyWith({.dndEnabled = false});
        auto one = start(service.save(first));
        QVERIFY(spinUntil([&] { return b.server.heldCount() == 1; }));
        // This save builds on the first one and is queued behind it. Sent after the first had
        // failed, it would carry along a change the server had just refused.
        auto two = start(service.save(first.copyWith({.dndAllowNewRequests = true})));
        b.server.answerHeld(DevReply::error(500, QStringLiteral("caído")));
        QVERIFY(spinUntil([&] { return one->done && two->done; }));
        QVERIFY(one->error);
        // The dropped save ends with an error type of its own, so its caller can tell it from a
        // request that failed.
        QVERIFY_THROWS_EXCEPTION(NotificationPreferencesSaveDropped, std::rethrow_exception(two->error));
        // Only the load and the first save reached the server.
        QCOMPARE(b.server.requestsTo(kPath).size(), 2);
        QVERIFY(service.confirmed().dndEnabled());
        // A save asked for after the failure goes out again.
        runSync(service.save(first));
        // The failure emptied the queue but did not block it, so a later save goes out and is
        // confirmed.
        QVERIFY(!service.confirmed().dndEnabled());
        QVERIFY(!service.preferences().dndEnabled());
    }
};

QTEST_MAIN(TestNotificationPreferencesService)
#include "test_notification_preferences_service.moc"

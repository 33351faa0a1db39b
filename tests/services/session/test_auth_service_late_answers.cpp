// Two accounts on one computer: an answer the stand-in holds while the first
// account signs out, and releases once another account has signed in, never
// reaches the next account (nothing shown, stored or sent), for every service
// that keeps an account's state; and a refresh answer that lands after
// sign-out never brings the first session back.

#include "core/http_failure.h"
#include "fakes/fake_secure_store.h"
#include "services/account/notification_preferences_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_state_service.h"
#include "support/signed_in_app.h"

#include <QTest>

#include <functional>

using namespace testing_support;

namespace {

// The signed-in services plus those that keep an account's state.
struct TwoAccounts : SignedInApp {
    TwoAccounts()
    {
        // Order matters here: the chat state service is built from whatever ChatApiService the
        // locator returns, so that one has to be replaced first.
        auto &locator = core::locator();
        // The lambda asks the locator for the user id each time it is called instead of capturing
        // one, so after the switch it gives the next account's id, not the first's.
        locator.replace<ChatApiService>(new ChatApiService(locator.get<ApiService>(), [] {
            return core::locator().get<AuthService>().userId();
        }));
        locator.replace<ChatStateService>(new ChatStateService(locator.get<ChatApiService>(), time, time));
        locator.replace<StaffAgendaService>(new StaffAgendaService(locator.get<BookingApiService>()));
        locator.replace<NotificationPreferencesService>(new NotificationPreferencesService(locator.get<ApiService>()));
    }

    ChatStateService &chat() { return core::locator().get<ChatStateService>(); }
    StaffAgendaService &staff() { return core::locator().get<StaffAgendaService>(); }
    NotificationPreferencesService &preferences() { return core::locator().get<NotificationPreferencesService>(); }
};

// Lets a task that yields a value stand where `ask` must return `core::Task<>`. The value is
// dropped, but an exception still passes through the `co_await`, so the test sees it in
// `pending->error`. The task is taken by value so that the coroutine's own frame keeps it alive
// while suspended.
template<typename T>
core::Task<> discard(core::Task<T> work)
{
    co_await std::move(work);
}

struct LateAnswerCase {
    const char *name;
    const char *firstEmail;
    const char *nextEmail;
    // Arms the hold and sends the first account's request (it may first load
    // what the request needs, unheld).
    std::function<core::Task<>(TwoAccounts &)> ask;
    // What the services show of the first account afterwards: must be nothing.
    std::function<QStringList(TwoAccounts &)> traces;
};

// An inbox error counts as a trace too: a load cut off by sign-out must not leave the next account
// a message about it.
QStringList conversationsOf(TwoAccounts &app)
{
    QStringList out;
    for (const auto &conversation : app.chat().conversations())
        out << QStringLiteral("conversation ") + conversation.id();
    if (app.chat().inboxError())
        out << QStringLiteral("error ") + *app.chat().inboxError();
    return out;
}

QList<LateAnswerCase> lateAnswerCases()
{
    const QByteArray conversations = "/api/app/chat/conversations";
    // The id is known only once `ask` has loaded the inbox, and `traces` needs it later, after
    // this function has returned. Both lambdas therefore hold a copy of the shared pointer to one
    // string; a reference to a local would dangle.
    const auto threadId = std::make_shared<QString>();
    return {
        {"chat inbox load", devdemo::therapistEmail, devdemo::reviewTherapistEmail,
         [conversations](TwoAccounts &app) {
             app.server.faults().hold(conversations);
             return app.chat().loadInbox();
         },
         conversationsOf},
        {"chat inbox refresh", devdemo::therapistEmail, devdemo::reviewTherapistEmail,
         [conversations](TwoAccounts &app) {
             app.server.faults().hold(conversations);
             return app.chat().refreshInbox();
         },
         conversationsOf},
        {"chat thread's newest page", devdemo::therapistEmail, devdemo::reviewTherapistEmail,
         [threadId](TwoAccounts &app) {
             // Runs to its end before the hold is armed, since the path to hold contains the id
             // this load brings. With an empty inbox `value(0)` gives a default conversation
             // instead of failing.
             runSync(app.chat().loadInbox());
             *threadId = app.chat().conversations().value(0).id();
             app.server.faults().hold(("/api/app/chat/" + *threadId + "/messages").toUtf8());
             return discard(app.chat().openConversation(*threadId));
         },
         [threadId](TwoAccounts &app) {
             QStringList out = conversationsOf(app);
             // Without this the case could pass for nothing: with no conversation opened there
             // would be no messages to find either.
             if (threadId->isEmpty())
                 out << QStringLiteral("the first account had no conversation to open");
             else if (!app.chat().messagesOf(*threadId).isEmpty())
                 out << QStringLiteral("messages of ") + *threadId;
             return out;
         }},
        {"patient portal", devdemo::patientEmail, devdemo::unassignedPatientEmail,
         [](TwoAccounts &app) {
             app.server.faults().hold("/api/app/public-booking/patient-portal");
             return app.flow().loadPatientPortal(&app.booking());
         },
         [](TwoAccounts &app) {
             QStringList out;
             // Therapist, reservations and patient name are looked at separately, so a reset that
             // clears only some of them still fails the case.
             if (app.flow().professional)
                 out << QStringLiteral("therapist ") + app.flow().professional->name();
             for (const auto &reservation : app.flow().reservations)
                 out << QStringLiteral("reservation ") + reservation.id();
             if (!app.flow().patientName.isEmpty())
                 out << QStringLiteral("patient ") + app.flow().patientName;
             return out;
         }},
        {"pending booking requests", devdemo::therapistEmail, devdemo::reviewTherapistEmail,
         [](TwoAccounts &app) {
             app.server.faults().hold("/api/app/staff/pending-requests");
             return discard(app.staff().loadPendingRequests());
         },
         [](TwoAccounts &app) {
             QStringList out;
             for (const auto &request : app.staff().pendingRequests())
                 out << QStringLiteral("request ") + request.id();
             return out;
         }},
        {"notification preferences", devdemo::therapistEmail, devdemo::reviewTherapistEmail,
         [](TwoAccounts &app) {
             app.server.faults().hold("/api/app/notification-preferences");
             return app.preferences().load();
         },
         [](TwoAccounts &app) {
             return app.preferences().loaded() ? QStringList{QStringLiteral("preferences loaded")} : QStringList{};
         }},
    };
}

} // namespace

class TestAuthServiceLateAnswers : public QObject
{
    Q_OBJECT

private slots:
    void anAnswerReleasedAfterAnotherAccountSignedInReachesNobody()
    {
        // Each case gets a new TwoAccounts, so no tokens, held answers or recorded requests carry
        // over. A failed check returns from the whole function, and the cases after it do not run.
        for (const LateAnswerCase &c : lateAnswerCases()) {
            TwoAccounts app;
            app.signIn(QString::fromLatin1(c.firstEmail));
            const QString firstToken = *app.auth().heldAccessToken();
            // Started but not awaited, as it cannot finish while its answer is held. Waiting for a
            // held count of 1 proves the request reached the server before the sign-out; otherwise
            // the case might test a request that was never sent.
            const auto pending = start(c.ask(app));
            QVERIFY2(spinUntil([&] { return app.server.heldCount() == 1; }), c.name);
            // Taken after the held request arrived, because that one rightly carries the first
            // token. With 5 requests recorded by now, the loop below starts at index 5, the sixth,
            // and so also covers whatever the sign-out itself sends.
            const qsizetype sentBeforeSignOut = app.server.requests().size();

            runSync(app.auth().logout());
            app.signIn(QString::fromLatin1(c.nextEmail));
            // The header check below tells the sessions apart by token alone, so it would mean
            // nothing if both accounts held the same one.
            QVERIFY2(*app.auth().heldAccessToken() != firstToken, c.name);
            app.server.releaseHeld();
            // The request ends either way: cancelled at sign-out, or (were it
            // still waiting) with the released answer.
            QVERIFY2(spinUntil([&] { return pending->done; }), c.name);

            // Cancellation is the one failure accepted; another error would mean the sign-out
            // reached the caller as a real fault.
            QVERIFY2(!pending->error || core::isCancelledFailure(pending->error), c.name);
            QCOMPARE(c.traces(app), QStringList());
            // Nothing of the first session went out after it ended.
            const QList<DevRequest> sent = app.server.requests();
            for (qsizetype i = sentBeforeSignOut; i < sent.size(); ++i)
                QVERIFY2(!sent[i].header("Authorization").contains(firstToken.toUtf8()), c.name);
        }
    }

    void aRefreshAnswerReleasedAfterSignOutIsNotKept()
    {
        TwoAccounts app;
        app.server.setTokenLifetimeSeconds(30); // inside the renewal margin: the next request refreshes
        app.signIn(QString::fromLatin1(devdemo::therapistEmail));
        // Raised only after the sign-in, so the held token keeps its 30 seconds and
        // `freshAccessToken` has to go to the server. The refresh answer then carries an hour, so
        // a token wrongly kept would not pass unnoticed as expired.
        app.server.setTokenLifetimeSeconds(3600);
        QList<bool> told;
        // Set after the sign-in, so that sign-in's own `true` is not in the list and any `true`
        // found later comes from the late answer.
        app.auth().sessionListener = [&told](bool signedIn) { told.append(signedIn); };

        app.server.faults().hold("/connect/token");
        const auto refreshing = start(app.auth().freshAccessToken());
        QVERIFY(spinUntil([&] { return app.server.heldCount() == 1; }));

        runSync(app.auth().logout());
        app.server.releaseHeld();
        // Only the end of the refresh is awaited; whether it ends with an error is left open,
        // since what counts is what was kept.
        QVERIFY(spinUntil([&] { return refreshing->done; }));

        // `value` gives an empty string for a missing key, so a removed entry and an emptied one
        // both pass.
        QCOMPARE(app.storage.values.value(QStringLiteral("oauth_refresh_token")), QString());
        QCOMPARE(app.storage.values.value(QStringLiteral("oauth_access_token")), QString());
        QVERIFY(!told.contains(true));
        QVERIFY(!app.auth().heldRefreshToken());
        // The next start of the program finds no session.
        AuthService::Dependencies deps;
        // A second AuthService over the same storage has none of the first one's memory, so it can
        // find a session only if one was left stored.
        deps.api = &core::locator().get<ApiService>();
        deps.storage = &app.storage;
        deps.scheduler = &app.time;
        deps.clock = &app.time;
        AuthService nextStart(deps);
        QCOMPARE(runSync(nextStart.ensureSession()), false);
    }
};

QTEST_MAIN(TestAuthServiceLateAnswers)
#include "test_auth_service_late_answers.moc"

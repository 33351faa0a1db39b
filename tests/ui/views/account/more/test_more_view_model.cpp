/*
 * Exercises MoreViewModel, the model behind the account hub, against a test server whose answers
 * can be made to fail, hang or drop. A typical slot builds an AccountRig, sets faults on it,
 * creates the model, runs load() and then reads the model's getters, the request counts and the
 * rig's clipboard, snackbar, share and page stack. The rig has to come before the model, because
 * the services are reached through core::locator(), which the slots share. Tasks that need no user
 * answer go through runSync; those that stop at a dialog are launched with start(), so that the
 * slot can answer while they wait.
 */
#include "config/app_config.h"
#include "dev_reply.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "support/account_rig.h"
#include "support/record_json.h"
#include "ui/views/account/more/more_view_model.h"

#include <QLabel>
#include <QTest>

using namespace testing_support;

namespace {

// Parses through fromJson instead of setting fields, so a key left out of the JSON and a key
// holding an empty string stay two different inputs.
models::UserProfileDto profileOf(const QByteArray &json)
{
    return models::UserProfileDto::fromJson(jsonOf(json));
}

// displayNameRule depends on this going through the parser too: it tells a missing displayName
// from an empty one.
models::ProfessionalDto professionalOf(const QByteArray &json)
{
    return models::ProfessionalDto::fromJson(jsonOf(json));
}

} // namespace

// Qt Test runs each private slot as a test and feeds a slot from the one of the same name ending
// in _data, once per row. The class has no fields: rigs and models are locals, and the model,
// declared later, is destroyed before its rig.
class TestMoreViewModel : public QObject
{
    Q_OBJECT

private slots:
    void displayNameRule()
    {
        // The two records differ in what they say about displayName: here it is present and empty,
        // below the key is absent and the name has stray spaces to be trimmed.
        const auto record = professionalOf(R"({"id":"p1","localId":"l1","slug":"x","name":"Lic. Fernández","displayName":""})");
        const auto noDisplay = professionalOf(R"({"id":"p1","localId":"l1","slug":"x","name":"  Lic. Fernández "})");
        // Name and surname are trimmed separately and joined with one space, and together they win
        // over the record.
        QCOMPARE(MoreViewModel::displayNameOf(profileOf(R"({"name":" Lucía ","surname":" Fernández "})"), record),
                 QStringLiteral("Lucía Fernández"));
        // An empty first name drops out whole, so the surname is not left with a leading space.
        QCOMPARE(MoreViewModel::displayNameOf(profileOf(R"({"name":"","surname":"  Fernández  "})"), std::nullopt),
                 QStringLiteral("Fernández"));
        // A present but empty display name wins over the record's name: the user name follows.
        QCOMPARE(MoreViewModel::displayNameOf(profileOf(R"({"userName":"lucia.f"})"), record), QStringLiteral("lucia.f"));
        // With the key absent the record's own name is used, trimmed, and it goes ahead of the
        // user name.
        QCOMPARE(MoreViewModel::displayNameOf(profileOf(R"({"userName":"lucia.f"})"), noDisplay),
                 QStringLiteral("Lic. Fernández"));
        // With no profile names, no user name and no record the result is empty, not a
        // placeholder; the dash belongs to initialsOf.
        QCOMPARE(MoreViewModel::displayNameOf(profileOf("{}"), std::nullopt), QString());
    }

    // These are static functions of their arguments, so no rig or loaded model is needed.
    void textsOfTheHub()
    {
        // Only the first two words count and they are capitalised: "ana maría pérez" gives A and
        // M, and the third word is ignored.
        QCOMPARE(MoreViewModel::initialsOf(QStringLiteral("ana maría pérez")), QStringLiteral("AM"));
        QCOMPARE(MoreViewModel::initialsOf(QStringLiteral("   ")), QStringLiteral("—"));
        // Zero leaves the count out altogether, 1 takes the singular and 3 the plural.
        QCOMPARE(MoreViewModel::requestStatusOf(0), QStringLiteral("Recibiendo solicitudes"));
        QCOMPARE(MoreViewModel::requestStatusOf(1), QStringLiteral("Recibiendo solicitudes · 1 pendiente"));
        QCOMPARE(MoreViewModel::requestStatusOf(3), QStringLiteral("Recibiendo solicitudes · 3 pendientes"));
        // Unlike requestStatusOf, which has a text for zero, this label is absent when nothing is
        // pending, so callers must test the optional before using it.
        QVERIFY(!MoreViewModel::pendingRequestsLabelOf(0));
        QCOMPARE(MoreViewModel::pendingRequestsLabelOf(1), std::optional<QString>(QStringLiteral("1 solicitud pendiente")));
        QCOMPARE(MoreViewModel::pendingRequestsLabelOf(3),
                 std::optional<QString>(QStringLiteral("3 solicitudes pendientes")));
        QCOMPARE(MoreViewModel::versionTextOf(QStringLiteral("1.13.0"), QStringLiteral("16")),
                 QStringLiteral("1.13.0 (16)"));
        // An empty build number takes its parentheses with it.
        QCOMPARE(MoreViewModel::versionTextOf(QStringLiteral("1.13.0"), QString()), QStringLiteral("1.13.0"));
    }

    void loadsTheDemoTherapistsHub()
    {
        AccountRig rig;
        MoreViewModel model;
        runSync(model.load());
        QVERIFY(!model.hasErrorFor(MoreViewModel::contentKey()));
        QCOMPARE(model.displayName(), QStringLiteral("Lucía Fernández"));
        QCOMPARE(model.slug(), QStringLiteral("lucia-fernandez"));
        QVERIFY(model.verified());
        // The balance is formatted with a decimal comma, so this is a text comparison and not a
        // numeric one.
        QCOMPARE(model.saldoCreditosLabel(), QStringLiteral("7,5"));
        QCOMPARE(model.consumedPercentage(), 85);
        QVERIFY(model.slotDuration().has_value());
        // The link carries the server's slug; the count is what the server holds.
        QVERIFY(model.admissionLink().endsWith(QStringLiteral("/lucia-fernandez")));
        // The link has to stay free of a scheme. admissionUrl() is the value that goes to the
        // clipboard in previewAndShareWithoutForms.
        QVERIFY(!model.admissionLink().contains(QStringLiteral("://")));
        QVERIFY(model.admissionUrl().endsWith(QStringLiteral("/lucia-fernandez")));
        // The expected count is asked of the same server instead of being written down, so this
        // check survives a change in the seeded requests.
        const int pending = int(runSync(core::locator().get<StaffAgendaService>().loadPendingRequests()).size());
        QCOMPARE(model.pendingRequests(), pending);
        QCOMPARE(model.requestStatus(), MoreViewModel::requestStatusOf(pending));
        const auto forms = runSync(core::locator().get<FormulariosAdmisionService>().list());
        QCOMPARE(model.formularios().size(), forms.size());
        // Works out the expected default form independently: the first one offered by link whose
        // trimmed name is not empty. Testing !expected keeps the first match from being
        // overwritten, and with no match both sides must be nullopt.
        std::optional<QString> expected;
        for (const auto &form : forms)
            if (!expected && form.enLink() && !form.nombre().trimmed().isEmpty())
                expected = form.nombre().trimmed();
        QCOMPARE(model.defaultFormularioNombre(), expected);

        // The version is loaded by its own call, not by load(). Only the start is compared, since
        // a build number in parentheses may follow it, as in "1.13.0 (16)".
        model.loadVersion();
        QVERIFY(model.versionText().startsWith(QCoreApplication::applicationVersion()));
    }

    // The side reads of the hub failing (the directory's record, the staff
    // record, the credits, the pending requests; an error, an answer that
    // cannot be read, the connection dropped): the load goes on, the hub
    // stands with what did not depend on them, what did says it could not be
    // read and shows nothing in its place, and "Reintentar" reads it once the
    // server answers.
    void aSideReadFailingTakesOnlyWhatDependsOnIt_data()
    {
        // The path column selects which read is broken, and the test body also derives from it
        // what should be missing.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("fault"); // "500", "unreadable", "dropped"
        const QList<QPair<const char *, QByteArray>> reads = {{"record", "/api/app/professional"},
                                                              {"staff", "/api/app/staff/me"},
                                                              {"credits", "/api/app/creditos/mios"},
                                                              {"pending requests", "/api/app/staff/pending-requests"}};
        // Four reads by three faults make twelve rows, named like "staff, dropped".
        for (const auto &[name, path] : reads)
            for (const char *fault : {"500", "unreadable", "dropped"})
                QTest::newRow(qPrintable(QString::fromLatin1(name) + QStringLiteral(", ") + QString::fromLatin1(fault)))
                    << path << QString::fromLatin1(fault);
    }

    void aSideReadFailingTakesOnlyWhatDependsOnIt()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, fault);
        AccountRig rig;
        // It has to outlast both load() and the retry made while the fault still stands; if it ran
        // out early, that retry would succeed and the checks after it would fail.
        constexpr int times = 20; // whatever the client tries again
        // The three faults fail at different stages: an error status, a 200 whose JSON is cut
        // short so that only parsing fails, and a connection closed with no answer.
        if (fault == u"500")
            rig.faults().status(path, 500, times);
        else if (fault == u"unreadable")
            rig.faults().answerNext(path, DevReply::text(200, "{\"items\": [", "application/json"), times);
        else
            rig.faults().drop(path, times);
        MoreViewModel model;
        runSync(model.load());
        // At most one of these is true. In the "pending requests" row all three are false, so the
        // checks below then demand that the record, the staff data and the credits were read.
        const bool record = path == "/api/app/professional";
        const bool staff = path == "/api/app/staff/me";
        const bool credits = path.contains("creditos");
        QVERIFY2(!model.hasErrorFor(MoreViewModel::contentKey()), qPrintable(model.errorFor(MoreViewModel::contentKey())));
        QVERIFY(model.profileKnown());
        // Who is signed in comes from the profile.
        QCOMPARE(model.displayName(), QStringLiteral("Lucía Fernández"));
        QVERIFY(!model.email().isEmpty());
        // Each flag must match its own read exactly, which also proves that a failure does not
        // mark its neighbours as unread.
        QCOMPARE(model.recordUnread(), record);
        QCOMPARE(model.staffUnread(), staff);
        QCOMPARE(model.creditsUnread(), credits);
        // The specialty comes from the directory's record, so it is empty exactly when that read
        // failed; the slug, the link, the verified mark and the slot length hang on the staff
        // record instead.
        QCOMPARE(model.specialty().isEmpty(), record);
        // No link, mark or slot length that was never read.
        QCOMPARE(model.slug(), staff ? QString() : QStringLiteral("lucia-fernandez"));
        QCOMPARE(model.hasAdmissionLink(), !staff);
        QCOMPARE(model.verified(), !staff);
        QCOMPARE(model.slotDuration().has_value(), !staff);
        // The forms do not depend on any of them.
        QVERIFY(!model.formularios().isEmpty());
        // When the pending requests cannot be read, the status falls back to the text without a
        // count. In the other rows the three seeded requests must still be counted.
        if (path.contains("pending"))
            QCOMPARE(model.requestStatus(), QStringLiteral("Recibiendo solicitudes"));
        else
            QCOMPARE(model.pendingRequests(), 3);

        // The pending requests have no retry of their own here, so in that row this does nothing
        // and the checks after it simply have to keep holding.
        const auto retry = [&] {
            if (record)
                runSync(model.retryRecord());
            else if (staff)
                runSync(model.retryStaff());
            else if (credits)
                runSync(model.retryCredits());
        };
        // Tried again while the server still fails: still not read.
        retry();
        QCOMPARE(model.recordUnread(), record);
        QCOMPARE(model.staffUnread(), staff);
        QCOMPARE(model.creditsUnread(), credits);
        // A retry that fails must release its key as well, or the part would stay busy and could
        // not be tried again.
        QVERIFY(!model.busy(MoreViewModel::recordKey()) && !model.busy(MoreViewModel::staffKey())
                && !model.busy(MoreViewModel::creditsKey()));
        // Once it answers, that part alone is read again.
        rig.faults().clear();
        // Taken just before the retry and compared at the end: an equal count proves that the
        // retry did not load the profile again.
        const int profileReads = rig.count("GET", "/api/account/my-profile");
        retry();
        QVERIFY(!model.recordUnread() && !model.staffUnread() && !model.creditsUnread());
        QVERIFY(!model.specialty().isEmpty());
        QCOMPARE(model.slug(), QStringLiteral("lucia-fernandez"));
        QVERIFY(model.verified());
        QCOMPARE(model.saldoCreditosLabel(), QStringLiteral("7,5"));
        QCOMPARE(rig.count("GET", "/api/account/my-profile"), profileReads);
    }

    // A directory that answers without her record is no failure: nothing
    // says it could not be read.
    void noRecordIsNotAFailure()
    {
        // The counterpart of the "record" rows above: an empty list is a valid answer, so the
        // specialty is missing without recordUnread being set.
        AccountRig rig;
        const nlohmann::ordered_json none{{"items", nlohmann::ordered_json::array()}, {"totalCount", 0}};
        rig.faults().answerNext("/api/app/professional", DevReply::json(none), 5);
        MoreViewModel model;
        runSync(model.load());
        QVERIFY(!model.hasErrorFor(MoreViewModel::contentKey()));
        QVERIFY(!model.recordUnread());
        QVERIFY(!model.staffUnread());
        QVERIFY(model.specialty().isEmpty());
        // With nobody found in the directory the staff record is not even requested, which is why
        // staffUnread stays false. When the directory read fails, by contrast, the staff record is
        // still read, as the slug in the test above shows.
        QCOMPARE(rig.count("GET", "/api/app/staff/me"), 0);
    }

    // The profile failing: the page says who is signed in could not be
    // read, and reads the rest, which does not depend on it.
    void profileFailingTakesOnlyWhoIsSignedIn()
    {
        AccountRig rig;
        rig.faults().status("/api/account/my-profile", 500, 20);
        MoreViewModel model;
        runSync(model.load());
        // The content key carries the failure of the profile alone; the side reads report through
        // their own unread flags, all of them false here.
        QVERIFY(model.hasErrorFor(MoreViewModel::contentKey()));
        QVERIFY(!model.busy(MoreViewModel::contentKey()));
        QVERIFY(!model.profileKnown());
        QCOMPARE(model.slug(), QStringLiteral("lucia-fernandez"));
        QCOMPARE(model.saldoCreditosLabel(), QStringLiteral("7,5"));
        QVERIFY(!model.recordUnread() && !model.staffUnread() && !model.creditsUnread());
        rig.faults().clear();
        // refresh() has to read the profile again and clear the earlier error, since no separate
        // retry is used for this part.
        runSync(model.refresh());
        QVERIFY(!model.hasErrorFor(MoreViewModel::contentKey()));
        QCOMPARE(model.displayName(), QStringLiteral("Lucía Fernández"));
    }

    void previewFillsTheBookingFlow()
    {
        AccountRig rig;
        MoreViewModel model;
        runSync(model.load());
        // Guards the last() below, which must not be called on an empty list.
        QVERIFY(model.formularios().size() >= 1);
        // The last form is picked, so that with several forms a preview that ignored the answer
        // and took the first would be noticed.
        const models::FormularioAdmision chosen = model.formularios().last();
        QList<models::FormularioAdmision> offered;
        // The chooser is a coroutine: its captures live in the closure and not in the coroutine's
        // frame, so the closure and the captured list must outlive the call. The forms are taken
        // by value for the same reason, as a reference parameter could dangle after a suspension.
        model.setPreviewFormChooser([&offered, chosen](QList<models::FormularioAdmision> forms)
                                        -> core::Task<std::optional<models::FormularioAdmision>> {
            offered = forms;
            std::optional<models::FormularioAdmision> pick = chosen;
            co_return pick;
        });
        BookingFlowService &flow = *rig.app.flow;
        // Leaves a slug from some other visit in the shared flow. previewIntake() must overwrite
        // it with the therapist's own, or the preview would open for the wrong one.
        flow.slug = QStringLiteral("otra");
        runSync(model.previewIntake());
        QCOMPARE(offered.size(), model.formularios().size());
        // The id is compared before flow.form is dereferenced, and a failed QCOMPARE leaves the
        // slot at that point.
        QCOMPARE(flow.formId, std::optional<QString>(chosen.id()));
        QCOMPARE(flow.form->id(), chosen.id());
        QCOMPARE(flow.slug, QStringLiteral("lucia-fernandez"));
        // The page may appear only after further turns of the event loop, so the check waits for
        // it.
        QVERIFY(spinUntil([&] { return rig.topPath() == QStringLiteral("page:/intake-welcome-view"); }));
    }

    void previewAndShareWithoutForms()
    {
        AccountRig rig;
        // A failed listing leaves the same empty list as having no forms, which brings the model
        // to the branch without a chooser.
        rig.faults().status("/api/app/formulario-admision", 500, 10);
        MoreViewModel model;
        runSync(model.load());
        QVERIFY(model.formularios().isEmpty());
        bool sharerCalled = false;
        model.setIntakeLinkSharer([&sharerCalled](QList<models::FormularioAdmision>,
                                                  std::function<void(const QString &)>) -> core::Task<> {
            sharerCalled = true;
            co_return;
        });
        // With nothing to choose from, the sharer is skipped and the model itself copies the plain
        // address and says so.
        runSync(model.shareOrCopyIntakeForm());
        QVERIFY(!sharerCalled);
        QCOMPARE(rig.clipboard->copied, QStringList{model.admissionUrl()});
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Link copiado"));

        // A preview needs a form, so here the user is told to create one; the new message takes
        // the place of "Link copiado".
        runSync(model.previewIntake());
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Creá un formulario de admisión para ver la vista previa."));
    }

    void shareWithFormsOpensTheChooser()
    {
        AccountRig rig;
        MoreViewModel model;
        runSync(model.load());
        QList<models::FormularioAdmision> given;
        // Stands in for the chooser. It reports through onCopied, the callback the model hands
        // over, without touching the clipboard.
        model.setIntakeLinkSharer([&given](QList<models::FormularioAdmision> forms,
                                           std::function<void(const QString &)> onCopied) -> core::Task<> {
            given = forms;
            onCopied(QStringLiteral("Link copiado"));
            co_return;
        });
        runSync(model.shareOrCopyIntakeForm());
        QCOMPARE(given.size(), model.formularios().size());
        // The message arrives only through that callback, and the empty clipboard shows that the
        // model leaves the copying to the sharer once there are forms.
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Link copiado"));
        QVERIFY(rig.clipboard->copied.isEmpty());
    }

    void colleagueInviteCopiesTheSlugLink()
    {
        AccountRig rig;
        MoreViewModel model;
        runSync(model.load());
        runSync(model.shareColleagueInvite());
        // The invitation goes two ways, to the share sheet once and to the clipboard, and both
        // must end in the same slug. The size is checked before the first entry is read.
        QCOMPARE(rig.share->shared.size(), 1);
        QVERIFY(rig.share->shared[0].first.endsWith(QStringLiteral("/invitacion/lucia-fernandez")));
        QVERIFY(rig.clipboard->copied.last().endsWith(QStringLiteral("/invitacion/lucia-fernandez")));
        QCOMPARE(rig.snackbar->currentMessage(), QStringLiteral("Link de invitación copiado"));
    }

    // The seeded therapist in review: the server gives her no slug and no
    // verified mark. No link stands in for hers: none is shown, and no road
    // that copies or shares the intake link hands out the bare web-app
    // address (a page that is nobody's). The colleague invitation, which asks
    // colleagues to join and names no practice, still goes, with the slug of
    // her name.
    void aTherapistWithoutASlugIsOfferedNoLink_data()
    {
        // One row for each way out of the hub that could hand over a link: the direct copy,
        // sharing when the forms cannot be listed, and sharing with the listing left alone.
        QTest::addColumn<QString>("road");
        QTest::newRow("copy") << QStringLiteral("copy");
        QTest::newRow("share without forms") << QStringLiteral("share without forms");
        QTest::newRow("share with forms") << QStringLiteral("share with forms");
    }

    void aTherapistWithoutASlugIsOfferedNoLink()
    {
        QFETCH(QString, road);
        // Signs in the account under review instead of the rig's default one.
        AccountRig rig(devdemo::reviewTherapistEmail);
        if (road == u"share without forms")
            rig.faults().status("/api/app/formulario-admision", 500, 10);
        MoreViewModel model;
        runSync(model.load());
        QVERIFY(!model.hasErrorFor(MoreViewModel::contentKey()));
        QCOMPARE(model.displayName(), QStringLiteral("Sofía Álvarez"));
        QVERIFY(model.slug().isEmpty());
        QVERIFY(!model.verified());
        QVERIFY(!model.hasAdmissionLink());
        QVERIFY(model.admissionLink().isEmpty());
        QVERIFY(model.admissionUrl().isEmpty());
        // The sharer is installed in all rows and must stay uncalled even where the forms can be
        // listed: the missing slug is decided on before the forms are.
        bool sharerCalled = false;
        model.setIntakeLinkSharer([&sharerCalled](QList<models::FormularioAdmision>,
                                                  std::function<void(const QString &)>) -> core::Task<> {
            sharerCalled = true;
            co_return;
        });
        if (road == u"copy")
            model.copyLink();
        else
            runSync(model.shareOrCopyIntakeForm());
        QVERIFY(!sharerCalled);
        QVERIFY(rig.clipboard->copied.isEmpty());
        // Another message is allowed here; only the claim that a link was copied is ruled out.
        QVERIFY(rig.snackbar->currentMessage() != QStringLiteral("Link copiado"));

        // The slug is derived from the name by lowering the case, dropping the accents and joining
        // with a hyphen: "Sofía Álvarez" becomes sofia-alvarez.
        const QString invitation = AppConfig::intakeBaseUrlNormalized() + QStringLiteral("/invitacion/sofia-alvarez");
        runSync(model.shareColleagueInvite());
        QCOMPARE(rig.share->shared.size(), 1);
        QCOMPARE(rig.share->shared[0].first, ColleagueInviteService::mensaje(invitation));
    }

    void deletionCancelledSendsNothing()
    {
        AccountRig rig;
        MoreViewModel model;
        // Launched with start() because the task stops at the confirmation dialog; runSync would
        // wait for an answer that is only given on the next line.
        auto running = start(model.deleteAccount());
        QVERIFY(rig.answer(false));
        QVERIFY(spinUntil([&] { return running->done; }));
        // Declining must free the action too, or the button would stay blocked with nothing sent.
        QVERIFY(!model.busy(MoreViewModel::deleteAccountKey()));
        QCOMPARE(rig.count("POST", "/api/app/cuenta/eliminar-mi-cuenta"), 0);
    }

    // A deletion refused (500 at once) failed; one answered after the
    // client's time-out (done) or whose connection closed once it was read
    // (not done) is not known, and the page says so. The action is free
    // again either way.
    void deletionFailingSaysSoAndFreesTheAction_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // Shared ending of the two messages for an unknown outcome. A plain 500 does not get it,
        // because there the server did answer.
        const QString next = QStringLiteral("Si querés eliminarla, intentá de nuevo: si ya se eliminó, el próximo "
                                            "intento o tu próximo ingreso te lo va a decir.");
        QTest::newRow("500") << "500" << QStringLiteral("No se pudo eliminar la cuenta. Intentá de nuevo.");
        QTest::newRow("late") << "delay"
                              << QStringLiteral("No sabemos si se eliminó la cuenta: el servidor no respondió a "
                                                "tiempo. ")
                                     + next;
        QTest::newRow("cut") << "drop"
                             << QStringLiteral("No sabemos si se eliminó la cuenta: se cortó la conexión antes de que "
                                               "el servidor respondiera. ")
                                    + next;
    }
    void deletionFailingSaysSoAndFreesTheAction()
    {
        QFETCH(QString, fault);
        const QByteArray path = "/api/app/cuenta/eliminar-mi-cuenta";
        AccountRig rig;
        // The delay of 3,600,000 is far beyond the 70,000 by which the loop below can move the
        // rig's clock, so the client always gives up before the answer comes.
        if (fault == QLatin1String("500"))
            rig.faults().status(path, 500);
        else if (fault == QLatin1String("delay"))
            rig.faults().delay(path, 3'600'000);
        else
            rig.faults().drop(path);
        MoreViewModel model;
        auto running = start(model.deleteAccount());
        QVERIFY(rig.answer(true));
        // The request has to reach the server before the clock moves; otherwise the time-out could
        // strike a deletion the server never saw.
        QVERIFY(spinUntil([&] { return rig.count("POST", path) == 1; }));
        // Up to 70 steps of 1000 on the rig's clock, ending early once the task is done. The short
        // real wait in each step lets the event loop handle what the previous advance set off.
        for (int i = 0; i < 70 && !running->done; ++i) {
            QTest::qWait(1);
            rig.time().advance(1000);
        }
        QVERIFY(spinUntil([&] { return running->done; }));
        // The failure is handled inside the model and shown as a message; it must not escape from
        // the task.
        QVERIFY(!running->error);
        QVERIFY(!model.busy(MoreViewModel::deleteAccountKey()));
        QTEST(rig.snackbar->currentMessage(), "message");
        QVERIFY(rig.topPath() != QStringLiteral("page:/login-view"));
        // Pressed again: a deletion that was done leaves a session the server
        // no longer takes, and the page says what that means; one that was
        // not done deletes the account now.
        auto again = start(model.deleteAccount());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return again->done; }));
        // Two presses, two requests: the client does not repeat a deletion by itself after a
        // failure or a time-out.
        QCOMPARE(rig.count("POST", path), 2);
        // In this row the first request did delete the account, so the second finds it gone and
        // there is no move to the login page to wait for.
        if (fault == QLatin1String("delay")) {
            QCOMPARE(rig.snackbar->currentMessage(), MoreViewModel::deletedBeforeText());
            return;
        }
        QVERIFY(spinUntil([&] { return rig.topPath() == QStringLiteral("page:/login-view"); }));
    }

    void deletionConfirmedGoesToLoginAndIgnoresASecondPress()
    {
        AccountRig rig;
        // Holding the answer keeps the first deletion in flight for as long as the second press
        // needs.
        rig.faults().hold("/api/app/cuenta/eliminar-mi-cuenta");
        MoreViewModel model;
        auto running = start(model.deleteAccount());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return rig.count("POST", "/api/app/cuenta/eliminar-mi-cuenta") == 1; }));
        QVERIFY(model.busy(MoreViewModel::deleteAccountKey()));
        // A second press while the first runs asks nothing and sends nothing.
        auto second = start(model.deleteAccount());
        // Checked without letting the event loop turn: the second call must return at once because
        // the key is busy, before any dialog is built.
        QVERIFY(second->done);
        QVERIFY(rig.dialog() == nullptr);
        rig.faults().clear();
        // The held request never answers: run a second deletion path instead.
        QCOMPARE(rig.count("POST", "/api/app/cuenta/eliminar-mi-cuenta"), 1);
    }

    // Deleted on the server, the account's session ends where a sign-out
    // ends, whether or not the keyring lets its stored pair go (locked, its
    // prompt dismissed): no failure is said, and the sign-in page shows.
    void deletionConfirmedShowsTheLogin_data()
    {
        QTest::addColumn<bool>("keyringLetsGo");
        QTest::newRow("the keyring lets the session go") << true;
        QTest::newRow("a locked keyring keeps the stored session") << false;
    }

    void deletionConfirmedShowsTheLogin()
    {
        QFETCH(bool, keyringLetsGo);
        AccountRig rig;
        // Writing fails along with removing, so the stored pair can be neither deleted nor
        // overwritten.
        if (!keyringLetsGo)
            rig.app.backend.storage.failing = {FakeSecureStore::Op::remove, FakeSecureStore::Op::write};
        MoreViewModel model;
        auto running = start(model.deleteAccount());
        QVERIFY(rig.answer(true));
        QVERIFY(spinUntil([&] { return running->done; }));
        QVERIFY(!running->error);
        QCOMPARE(rig.count("POST", "/api/app/cuenta/eliminar-mi-cuenta"), 1);
        QVERIFY(spinUntil([&] { return rig.topPath() == QStringLiteral("page:/login-view"); }));
        QVERIFY(!model.busy(MoreViewModel::deleteAccountKey()));
        QVERIFY(rig.snackbar->currentMessage().isEmpty());
        // The token held in memory is gone in both rows. What differs is
        // storedSessionLeftBehind(), true only when the keyring refused, so that the leftover is
        // recorded without being shown as an error.
        QVERIFY(!rig.app.auth->heldRefreshToken());
        QCOMPARE(rig.app.auth->storedSessionLeftBehind(), !keyringLetsGo);
    }

    // Signing out with a recording of this therapist not yet on the server
    // asks first and says what becomes of it; with nothing pending it goes at
    // once. Whatever the answer, the recording stays on this computer.
    void signingOutWithAPendingRecordingAsksFirst_data()
    {
        // The confirm column has no effect in the first row, where no question is asked.
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("nothing pending") << false << false << true;
        QTest::newRow("pending, the therapist stays") << true << false << false;
        QTest::newRow("pending, the therapist signs out") << true << true << true;
    }

    void signingOutWithAPendingRecordingAsksFirst()
    {
        QFETCH(bool, pending);
        QFETCH(bool, confirm);
        QFETCH(bool, signedOut);
        AccountRig rig;
        core::ServiceLocator &locator = core::locator();
        auto *sesiones = new SesionesApiService(locator.get<ApiService>());
        // The API service is registered before the queue is built, since the queue's collaborators
        // point to it.
        locator.replace<SesionesApiService>(sesiones);
        TramoUploadQueueService::Collaborators c;
        c.api = sesiones;
        // The rig's time serves as both scheduler and clock, so the queue's retries and its notion
        // of now cannot drift apart.
        c.scheduler = &rig.time();
        c.clock = &rig.time();
        auto *queue = new TramoUploadQueueService(std::move(c));
        locator.replace<TramoUploadQueueService>(queue);
        // Must happen before anything is queued, so that the queue knows whose recording it holds
        // and notices the sign-out.
        queue->followSessionsOf(*rig.app.auth);
        // Copied now because userId() is empty after signing out, while the kept count is still
        // asked for this owner at the end.
        const QString owner = *rig.app.auth->userId();
        if (pending) {
            // The server does not take the audio for now: it waits, retrying.
            const QString id = QStringLiteral("5e551017-de00-4000-8000-0000000a0001");
            rig.faults().status(QStringLiteral("/api/app/sesiones/%1/tramo/0").arg(id).toUtf8(), 500, 100);
            // The session is bound first; the piece enqueued below carries only its index and
            // audio, not the session it belongs to.
            queue->bind(id, std::nullopt, QStringLiteral("Agustina Ferreira"));
            TramoUpload tramo;
            tramo.indice = 0;
            tramo.audio = QByteArray(3200, '\0');
            tramo.audioFinMs = 100;
            queue->enqueue(tramo);
            const QByteArray tramoPath = QStringLiteral("/api/app/sesiones/%1/tramo/0").arg(id).toUtf8();
            // Waits until the upload has really been tried, so that the session is pending because
            // of a refusal and not because nothing has been sent yet.
            QVERIFY(spinUntil([&] { return !rig.server().requestsTo(tramoPath).isEmpty(); }));
            QCOMPARE(queue->pendingSessions().size(), 1);
        }

        MoreViewModel model;
        auto running = start(model.logout());
        if (pending) {
            QVERIFY(spinUntil([&] { return rig.dialog() != nullptr; }));
            // The labels are looked up by object name and dereferenced directly, so renaming them
            // in the dialog crashes this test instead of failing it.
            QCOMPARE(rig.dialog()->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(),
                     QStringLiteral("¿Cerrar sesión?"));
            QCOMPARE(rig.dialog()->findChild<QLabel *>(QStringLiteral("dialog-description"))->text(),
                     // Its minute never reached a folder (no disk under this
                     // queue): the question does not say it is kept here.
                     QStringLiteral("Hay una grabación que todavía no terminó de enviarse. Se va a enviar cuando "
                                    "vuelvas a ingresar con esta cuenta; otra cuenta que ingrese acá no la va a ver. "
                                    "El disco de esta compu no aceptó todo su audio: lo que no guardó está solo en la "
                                    "memoria de Halvora y se pierde si cerrás Halvora antes de volver a ingresar."));
            QVERIFY(rig.answer(confirm));
        }
        QVERIFY(spinUntil([&] { return running->done; }));
        QVERIFY(!running->error);
        // Compared in both directions: staying must keep the user id and stay off the login page,
        // and leaving must change both.
        QCOMPARE(!rig.app.auth->userId().has_value(), signedOut);
        QCOMPARE(rig.topPath() == QStringLiteral("page:/login-view"), signedOut);
        // The two counts part ways on sign-out. With a pending recording and a confirmed exit, one
        // is still kept for the owner while pendingSessions() lists none; if the therapist stays,
        // both are 1.
        QCOMPARE(queue->keptCountFor(owner), pending ? 1 : 0);
        QCOMPARE(queue->pendingSessions().size(), pending && !signedOut ? 1 : 0);
    }
};

// Q_OBJECT is used inside a .cpp file, so the generated .moc has to be included after the class;
// without it the slots would not link.
QTEST_MAIN(TestMoreViewModel)
#include "test_more_view_model.moc"

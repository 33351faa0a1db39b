/*
 * Checks the patient's home: which sessions it lists and how they are labelled, the intake
 * answers, the chat card, the profile sheet and the tabs. Rule tests make a PortalRig, fill
 * rig.flow by hand and ask a ClientHomeViewModel, which reads the flow live. Page tests sign in
 * first, show a ClientHomeView, refresh its host and wait until the content key is no longer busy
 * before they look at widgets. Times come from the rig's virtual clock, which has to agree with
 * kNow. Where keyboard use matters, a PersonWalk presses keys and reports where the focus is.
 */
#include "ui/views/patient_side/client_home/client_home_view.h"
#include "ui/views/patient_side/client_home/client_home_view_model.h"

#include "routing/routes.h"
#include "support/person_walk.h"
#include "support/portal_rig.h"
#include "time/date_labels.h"
#include "ui/bottom_sheets/confirmation_sheet.h"
#include "ui/views/patient_side/client_home/client_unread_pill.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using testing_support::PortalRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Virtual now: 2026-12-14T13:00:00Z, 10:00 in Montevideo.
const QDateTime kNow(QDate(2026, 12, 14), QTime(13, 0), Qt::UTC);

// The defaults give a confirmed, in-person session of 50 minutes. Only the start is passed and the
// end is derived from it, so a test that needs a certain end has to count back by the length.
models::ReservationDto reservation(const QString &id, const QDateTime &start, int minutes = 50, int status = 2,
                                   int modality = 0, std::optional<QString> localStart = {},
                                   std::optional<QString> localEnd = {})
{
    models::ReservationDto::Fields f;
    f.id = id;
    f.startDate = start;
    f.endDate = start.addSecs(minutes * 60);
    f.status = models::ReservationStatus(status);
    f.modality = models::Modality(modality);
    f.localStart = std::move(localStart);
    f.localEnd = std::move(localEnd);
    return models::ReservationDto(f);
}

// Without an id, a question can be matched to its answer only by its text.
models::PreguntaAdmision question(std::optional<QString> id, const QString &text)
{
    models::PreguntaAdmision::Fields f;
    f.id = std::move(id);
    f.pregunta = text;
    return models::PreguntaAdmision(f);
}

// The key holds either a question's id or its full text. The free text and the list of chosen
// values are separate, and either may be absent.
models::RespuestaPreguntaDto answer(const QString &key, std::optional<QString> texto, QStringList valores = {})
{
    return models::RespuestaPreguntaDto({key, std::move(texto), std::move(valores)});
}

// Replaces the whole professional, so fields set by an earlier call do not carry over.
void setTherapist(BookingFlowService &flow, const QString &name, std::optional<QString> displayName)
{
    models::ProfessionalDto::Fields f;
    f.name = name;
    f.displayName = std::move(displayName);
    flow.professional = models::ProfessionalDto(f);
}

} // namespace

class TestClientHome : public QObject
{
    Q_OBJECT

private slots:
    void upcomingEndsAnHourAfterTheEnd()
    {
        PortalRig rig;
        // Guards the offsets below: they count from kNow while the view model counts from the
        // rig's clock, and the 59 and 61 minute cases mean nothing if the two differ.
        QCOMPARE(ClinicTime::nowUtc().toQDateTimeUtc(), kNow);
        // Ended 59 and 61 minutes ago, one tomorrow and one later today, out of order.
        rig.flow->reservations = {reservation(QStringLiteral("tomorrow"), kNow.addDays(1)),
                                  reservation(QStringLiteral("ended-61"), kNow.addSecs(-111 * 60)),
                                  reservation(QStringLiteral("ended-59"), kNow.addSecs(-109 * 60)),
                                  reservation(QStringLiteral("today"), kNow.addSecs(3 * 3600))};
        // A start 111 minutes ago plus 50 minutes of session ended 61 minutes ago, past the
        // one-hour limit. A start 109 minutes ago ended 59 minutes ago and still counts.
        ClientHomeViewModel vm;
        QStringList ids;
        for (const models::ReservationDto &r : vm.upcomingSessions())
            ids << r.id();
        // The result is sorted by start although the flow's list was not, and the session that
        // ended 61 minutes ago is gone.
        QCOMPARE(ids, QStringList({"ended-59", "today", "tomorrow"}));
        QCOMPARE(vm.nextSession()->id(), QStringLiteral("ended-59"));
        // The later sessions are the upcoming ones without the next: three minus one.
        QCOMPARE(vm.laterSessions().size(), 2);
        QVERIFY(vm.sessionTitle(*vm.nextSession()).startsWith(QStringLiteral("Próxima sesión · con ")));
        QVERIFY(vm.sessionTitle(vm.laterSessions().first()).startsWith(QStringLiteral("Sesión · con ")));

        // The next one, though it ended 59 minutes ago, can still be moved.
        vm.reschedule();
        // reschedule() without an argument takes the next session. The target is set before the
        // call returns, while the change of page is waited for.
        QCOMPARE(rig.flow->rescheduleTarget->id(), QStringLiteral("ended-59"));
        QVERIFY(!rig.flow->bookingAnother);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::intakeScheduleView));
        // Booking another and moving a session exclude each other: this call has to clear the
        // target that reschedule() left, or the new booking would move the old session.
        vm.bookAnother();
        QVERIFY(rig.flow->bookingAnother);
        QVERIFY(!rig.flow->rescheduleTarget);
    }

    void statusesAndModalities_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("modality");
        QTest::addColumn<QString>("flowModality");
        QTest::addColumn<QString>("statusLabel");
        QTest::addColumn<QString>("modalityLabel");
        QTest::addColumn<QString>("shortLabel");
        const QString online = QStringLiteral("Online · el link llega 1 h antes");
        const QString inPerson = QStringLiteral("Presencial");
        // Statuses 2 and 4 read as confirmed; 0, 1 and 3 read as still to be confirmed. Modality 1
        // is online and 0 in person.
        QTest::newRow("0") << 0 << 0 << "Presencial" << "Por confirmar" << inPerson << "Presencial";
        QTest::newRow("1 online") << 1 << 1 << "Presencial" << "Por confirmar" << online << "Online";
        QTest::newRow("2") << 2 << 0 << "Presencial" << "Confirmada" << inPerson << "Presencial";
        QTest::newRow("3") << 3 << 0 << "Presencial" << "Por confirmar" << inPerson << "Presencial";
        QTest::newRow("4") << 4 << 1 << "Presencial" << "Confirmada" << online << "Online";
        // The intake's preferred modality says nothing about this appointment.
        QTest::newRow("in person, intake said online") << 2 << 0 << "ONLINE" << "Confirmada" << inPerson << "Presencial";
    }

    void statusesAndModalities()
    {
        QFETCH(int, status);
        QFETCH(int, modality);
        QFETCH(QString, flowModality);
        QFETCH(QString, statusLabel);
        QFETCH(QString, modalityLabel);
        QFETCH(QString, shortLabel);
        PortalRig rig;
        // Set only to show that it has no influence: the label functions are static and take the
        // reservation alone.
        rig.flow->modality = flowModality;
        const models::ReservationDto r = reservation(QStringLiteral("r"), kNow.addDays(1), 50, status, modality);
        QCOMPARE(ClientHomeViewModel::statusLabel(r), statusLabel);
        QCOMPARE(ClientHomeViewModel::isConfirmed(r), statusLabel == QStringLiteral("Confirmada"));
        QCOMPARE(ClientHomeViewModel::modalityLabel(r), modalityLabel);
        QCOMPARE(ClientHomeViewModel::shortModality(r), shortLabel);
    }

    void timeRanges_data()
    {
        // An absent text and an empty one are separate cases that must give the same computed
        // range.
        QTest::addColumn<std::optional<QString>>("localStart");
        QTest::addColumn<std::optional<QString>>("localEnd");
        QTest::addColumn<bool>("deviceLocal");
        QTest::addColumn<QString>("range");
        // Tuesday 15 December, 18:00 to 18:50 UTC: 15:00 to 15:50 in Montevideo, 12:00 in Chicago.
        QTest::newRow("computed") << std::optional<QString>() << std::optional<QString>() << false << "15:00 a 15:50";
        QTest::newRow("portal's texts win") << std::optional<QString>("15:05") << std::optional<QString>("15:55") << false
                                            << "15:05 a 15:55";
        QTest::newRow("empty texts do not") << std::optional<QString>("") << std::optional<QString>("") << false
                                            << "15:00 a 15:50";
        QTest::newRow("device clock ignores them") << std::optional<QString>("15:05") << std::optional<QString>("15:55")
                                                   << true << "12:00 a 12:50";
    }

    void timeRanges()
    {
        QFETCH(std::optional<QString>, localStart);
        QFETCH(std::optional<QString>, localEnd);
        QFETCH(bool, deviceLocal);
        QFETCH(QString, range);
        PortalRig rig;
        // A zone unlike the clinic's. In December it is six hours behind UTC against three for the
        // clinic, so 18:00 UTC reads 12:00 here and 15:00 there.
        rig.deviceZone.setZone("America/Chicago");
        ClinicTime::preferDeviceLocal().setValue(deviceLocal);
        const models::ReservationDto r = reservation(QStringLiteral("r"), QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC),
                                                     50, 2, 0, localStart, localEnd);
        QCOMPARE(ClientHomeViewModel::timeRange(r), range);
        // Both zones put this moment on Tuesday the 15th, so one weekday serves for each row.
        QCOMPARE(ClientHomeViewModel::weekdayShort(ClientHomeViewModel::displayStart(r).date()), QStringLiteral("Mar"));
        // Holds in each row, whichever clock is preferred: it tells whether the zones differ, not
        // which of them is displayed.
        QCOMPARE(ClientHomeViewModel::zoneDiffersAt(r), true);
    }

    void therapistNames()
    {
        PortalRig rig;
        // One view model serves the whole test, so the name has to follow each change of
        // professional and not be kept from construction.
        ClientHomeViewModel vm;
        QCOMPARE(vm.therapistName(), QStringLiteral("Terapeuta"));
        setTherapist(*rig.flow, QStringLiteral("Lucía Fernández"), std::nullopt);
        QCOMPARE(vm.therapistName(), QStringLiteral("Lucía Fernández"));
        setTherapist(*rig.flow, QStringLiteral("Lucía Fernández"), QStringLiteral("Lic. Lucía"));
        QCOMPARE(vm.therapistName(), QStringLiteral("Lic. Lucía"));
        // A display name given empty is not missing.
        setTherapist(*rig.flow, QStringLiteral("Lucía Fernández"), QString());
        // QString() still makes an optional that holds a value. Only nullopt falls back to the
        // name, so the result here is empty.
        QCOMPARE(vm.therapistName(), QString());
    }

    void weekdays()
    {
        const QStringList names{"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
        // 14 December 2026 is a Monday, so adding 0 to 6 days walks the list in order from "Lun"
        // to "Dom".
        for (int i = 0; i < 7; ++i)
            QCOMPARE(ClientHomeViewModel::weekdayShort(QDate(2026, 12, 14).addDays(i)), names[i]);
    }

    void answersMatchByIdElseByText()
    {
        PortalRig rig;
        ClientHomeViewModel vm;
        // With no completed form there are no pairs, and the label carries no date.
        QVERIFY(vm.intakeAnswers().isEmpty());
        QCOMPARE(vm.completedFormDateLabel(), QStringLiteral("Completado"));
        models::RespuestaFormularioDto::Fields f;
        // An empty form name makes both titles fall back, each to a text of its own.
        f.formularioNombre = QString();
        f.creationTime = QDateTime(QDate(2026, 12, 1), QTime(2, 0), Qt::UTC); // 30 Nov, 23:00 in Montevideo
        // One question for each way of matching: by id, by text for lack of an id, by id with
        // chosen values, with no answer at all, and with an answer that has no text.
        f.preguntas = {question(QStringLiteral("q1"), QStringLiteral("¿Qué te trae?")),
                       question(std::nullopt, QStringLiteral("¿Algo más?")),
                       question(QStringLiteral("q3"), QStringLiteral("¿Qué días?")),
                       question(QStringLiteral("q4"), QStringLiteral("¿Sin respuesta?")),
                       question(QStringLiteral("q5"), QStringLiteral("¿Vacía?"))};
        // For q3 the text is only a space, so the chosen values are used, joined with a comma. The
        // last key fits no question, so its answer must not show up in the result.
        f.respuestas = {answer(QStringLiteral("q1"), QStringLiteral("  Ansiedad  ")),
                        answer(QStringLiteral("¿Algo más?"), QStringLiteral("Prefiero la tarde")),
                        answer(QStringLiteral("q3"), QStringLiteral(" "), {QStringLiteral("Lunes"), QStringLiteral("Jueves")}),
                        answer(QStringLiteral("q5"), std::nullopt),
                        answer(QStringLiteral("nadie"), QStringLiteral("sin pregunta"))};
        rig.flow->completedIntake = models::RespuestaFormularioDto(f);
        // The pairs follow the order of the questions. Text is trimmed, and a question with
        // nothing to show gets a dash, so it stays in the list.
        const QList<ClientAnswerPair> expected{{QStringLiteral("¿Qué te trae?"), QStringLiteral("Ansiedad")},
                                               {QStringLiteral("¿Algo más?"), QStringLiteral("Prefiero la tarde")},
                                               {QStringLiteral("¿Qué días?"), QStringLiteral("Lunes, Jueves")},
                                               {QStringLiteral("¿Sin respuesta?"), QStringLiteral("—")},
                                               {QStringLiteral("¿Vacía?"), QStringLiteral("—")}};
        QCOMPARE(vm.intakeAnswers(), expected);
        QCOMPARE(vm.intakeTitle(), QStringLiteral("Tus respuestas"));
        QCOMPARE(vm.intakeCardTitle(), QStringLiteral("Formulario de admisión"));
        // The date is that of the clinic's day: 02:00 UTC on 1 December is still 30 November
        // there.
        QCOMPARE(vm.completedFormDateLabel(), QStringLiteral("Completado el ") + date_labels::shortDate(QDate(2026, 11, 30)));
    }

    void chatPreviewAndUnreadPill()
    {
        PortalRig rig(QSize(420, 860));
        rig.signInMartin();
        ClientHomeView view;
        view.resize(420, 860);
        view.show();
        view.host()->refresh();
        ClientHomeViewModel *vm = view.viewModel();
        // The preview and the pill are read only after loading has ended, since they show loaded
        // content.
        QTRY_VERIFY(!vm->busy(ClientHomeViewModel::contentKey()));
        QCOMPARE(vm->chatPreviewText(), QStringLiteral("Escribile a Lucía para coordinar."));
        QCOMPARE(vm->chatTimeLabel(), QString());
        // The spaces around the message are there to be trimmed from the preview. The count of 150
        // shows in full on the pill, unlike on the tab badge, which stops at "99+".
        rig.conversationWithUnread(QStringLiteral("a"), 150, QStringLiteral("  Nos vemos el jueves  "));
        auto *pill = view.findChild<ClientUnreadPill *>(QStringLiteral("client-home-unread"));
        QVERIFY(pill);
        QTRY_COMPARE(pill->text(), QStringLiteral("150"));
        QVERIFY(pill->isVisibleTo(&view));
        QCOMPARE(pill->accessibleName(), QStringLiteral("150 sin leer"));
        QCOMPARE(vm->chatPreviewText(), QStringLiteral("Nos vemos el jueves"));
        QCOMPARE(view.findChild<TextLine *>(QStringLiteral("client-home-chat-preview"))->text(),
                 QStringLiteral("Nos vemos el jueves"));
        QVERIFY(!vm->chatTimeLabel().isEmpty());
        // Without a conversation the pill is hidden, not deleted, so the pointer found earlier can
        // still be asked.
        rig.chat->clear();
        QTRY_VERIFY(!pill->isVisibleTo(&view));
    }

    // Every row of "Tus sesiones" is a Tab stop in its place, top to
    // bottom, after "Ver todas", in the narrow page as in the wide one; Enter
    // on the last one moves that session, not the next.
    void tabReachesEverySessionRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("compact") << QSize(420, 860);
        QTest::newRow("desktop") << QSize(1280, 800);
    }

    void tabReachesEverySessionRow()
    {
        QFETCH(QSize, size);
        PortalRig rig(size);
        rig.signInMartin();
        ClientHomeView view;
        view.resize(size);
        view.show();
        view.host()->refresh();
        ClientHomeViewModel *vm = view.viewModel();
        QTRY_VERIFY(!vm->busy(ClientHomeViewModel::contentKey()) && vm->nextSession().has_value());
        // Repeats the page's width limit so that the expected layout is known here: 420 is below
        // 840 and gets the compact page, 1280 the desktop one.
        const bool compact = size.width() < 840;
        QCOMPARE(view.host()->showsDesktop(), !compact);
        // The compact page gives the next session a row like the others, while the desktop rows
        // start with the session after it.
        const QList<models::ReservationDto> listed = compact ? vm->upcomingSessions() : vm->laterSessions();
        // With fewer than two rows neither the order nor the difference between the last row and
        // the next session would be tested.
        QVERIFY2(listed.size() >= 2, "the demo patient has sessions after the next one");
        // Waits for the rows themselves, because the view model may have its sessions before the
        // page has built them.
        QTRY_COMPARE(int(view.findChildren<QWidget *>(QStringLiteral("client-home-session-row")).size()), int(listed.size()));
        QCoreApplication::processEvents();

        testing_support::PersonWalk walk(&view);
        QList<QWidget *> all = view.findChildren<QWidget *>(QStringLiteral("client-home-ver-todas"));
        // Hidden widgets with the same name are left out, and exactly one must remain to start the
        // walk from.
        all.removeIf([](QWidget *w) { return !w->isVisible(); });
        QCOMPARE(all.size(), 1);
        all.first()->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // The chat card comes after the rows and ends the walk. The limit of 40 presses turns a
        // Tab order that never gets there into a failure instead of an endless loop.
        for (int i = 0; i < 40 && !walk.focusInside(QStringLiteral("client-home-chat")); ++i) {
            QVERIFY(walk.key(Qt::Key_Tab));
            // Other stops in between are allowed and skipped. A row reached twice, missed or out
            // of place makes the lists differ.
            if (walk.focusWidget() && walk.focusWidget()->objectName() == QStringLiteral("client-home-session-row"))
                reached << walk.focusWidget()->accessibleName();
        }
        QStringList expected;
        for (const models::ReservationDto &reservation : listed)
            expected << ClientHomeViewModel::sessionRowName(reservation);
        QCOMPARE(reached, expected);

        // Back to the last row by keyboard, and Enter moves that session.
        const auto onLast = [&] { return walk.focusWidget() && walk.focusWidget()->accessibleName() == expected.last(); };
        // The walk above has gone past the rows, so it steps backwards, ten presses at most, until
        // the last one has the focus.
        for (int i = 0; i < 10 && !onLast(); ++i)
            QVERIFY(walk.key(Qt::Key_Tab, Qt::ShiftModifier));
        QVERIFY2(onLast(), qPrintable(walk.focusName()));
        QVERIFY(walk.key(Qt::Key_Return));
        QTRY_VERIFY(rig.flow->rescheduleTarget.has_value());
        // Comparing with the last listed session shows that the row passes on its own reservation
        // and not the default, which is the next one.
        QCOMPARE(rig.flow->rescheduleTarget->id(), listed.last().id());
    }

    void anUnreadChangeUpdatesThePillAndBadgeInPlace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("compact") << QSize(420, 860);
        QTest::newRow("desktop") << QSize(1280, 800);
    }

    void anUnreadChangeUpdatesThePillAndBadgeInPlace()
    {
        QFETCH(QSize, size);
        PortalRig rig(size);
        rig.signInMartin();
        ClientHomeView view;
        view.resize(size);
        view.show();
        view.host()->refresh();
        ClientHomeViewModel *vm = view.viewModel();
        QTRY_VERIFY(!vm->busy(ClientHomeViewModel::contentKey()));
        QList<models::ReservationDto> upcoming;
        // Twelve sessions on consecutive days, starting tomorrow, give the page cards that a
        // needless rebuild would destroy.
        for (int i = 0; i < 12; ++i)
            upcoming << reservation(QStringLiteral("r-%1").arg(i), kNow.addDays(i + 1));
        rig.flow->reservations = upcoming;
        // A first unread message comes before the snapshot, so what the pill and badge need
        // already exists and later counts only have to change it.
        rig.conversationWithUnread(QStringLiteral("a"), 1, QStringLiteral("Hola"));
        auto *pill = view.findChild<ClientUnreadPill *>(QStringLiteral("client-home-unread"));
        QVERIFY(pill);
        QTRY_COMPARE(pill->count(), 1);
        const QString timeKey = QStringLiteral("client-home-next-time");
        QTRY_VERIFY(!view.findChildren<TextLine *>(timeKey).isEmpty());
        // Lets pending events run first, so that work left from loading is not mistaken for a
        // reaction to the counts below.
        QCoreApplication::processEvents();

        // A QPointer turns null when its widget is destroyed. That reveals a widget replaced by a
        // new one, which an unchanged number of widgets would hide.
        QList<QPointer<QWidget>> before;
        for (QWidget *widget : view.findChildren<QWidget *>())
            before << widget;
        // The counts go from one digit to two and past 99, where the texts differ most in width:
        // 120 stays 120 on the pill and becomes "99+" on the badge.
        for (const int unread : {2, 9, 10, 120}) {
            rig.conversationWithUnread(QStringLiteral("a"), unread, QStringLiteral("Hola"));
            QTRY_COMPARE(pill->count(), unread);
            QCOMPARE(pill->accessibleName(), QString::number(unread) + QStringLiteral(" sin leer"));
            // The badge is checked only if the layout has one; the pill is required in both.
            if (auto *badge = view.findChild<QWidget *>(QStringLiteral("client-unread-badge")))
                QTRY_COMPARE(badge->property("shownText").toString(), unread > 99 ? QStringLiteral("99+") : QString::number(unread));
        }
        // Nothing was destroyed or added: the session cards stayed.
        QVERIFY(std::all_of(before.cbegin(), before.cend(), [](const QPointer<QWidget> &w) { return !w.isNull(); }));
        // Complements the check above: that one finds destroyed widgets, this one finds added
        // ones.
        QCOMPARE(view.findChildren<QWidget *>().size(), before.size());

        // Reading the times in the device's clock does rebuild them.
        const QString clinicTime = view.findChildren<TextLine *>(timeKey).first()->text();
        // The sessions start at 13:00 UTC, 10:00 on the clinic's clock and 07:00 on this one, so
        // the displayed text has to change.
        rig.deviceZone.setZone("America/Chicago");
        ClinicTime::preferDeviceLocal().setValue(true);
        QTRY_VERIFY(std::any_of(before.cbegin(), before.cend(), [](const QPointer<QWidget> &w) { return w.isNull(); }));
        // The emptiness test comes first because the old line may be gone before the new one
        // exists, and first() needs an element.
        QTRY_VERIFY(!view.findChildren<TextLine *>(timeKey).isEmpty()
                    && view.findChildren<TextLine *>(timeKey).first()->text() != clinicTime);
    }

    void profileSheet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("all") << "Martín" << "Pereira" << std::optional<QString>("paciente@halvora.app") << "Martín Pereira"
                             << "paciente@halvora.app";
        // A blank part is dropped together with the space that would join it, so the title is
        // "Pereira" with nothing before it.
        QTest::newRow("blank name") << "  " << "Pereira" << std::optional<QString>() << "Pereira" << "Paciente";
        // An email that is present but empty counts as missing, unlike an empty display name for
        // the therapist.
        QTest::newRow("nothing") << "" << " " << std::optional<QString>("") << "Tu perfil" << "Paciente";
    }

    void profileSheet()
    {
        QFETCH(QString, name);
        QFETCH(QString, surname);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, title);
        QFETCH(QString, description);
        PortalRig rig;
        rig.flow->patientName = name;
        rig.flow->patientSurname = surname;
        rig.flow->patientEmail = email;
        ClientHomeViewModel vm;
        QCOMPARE(vm.profileTitle(), title);
        QCOMPARE(vm.profileDescription(), description);
    }

    void signingOutWaitsForTheMainButton()
    {
        PortalRig rig(QSize(420, 860));
        rig.stubChatThread();
        rig.signInMartin();
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        auto *home = qobject_cast<ClientHomeView *>(rig.navigation->currentPage());
        QVERIFY(home);
        // "Volver" keeps the session.
        home->viewModel()->selectTab(ClientTab::profile);
        ConfirmationSheet *sheet = nullptr;
        // The assignment inside the check is intended: it searches again on each try and leaves
        // the sheet in the variable once it is there.
        QTRY_VERIFY((sheet = rig.window->findChild<ConfirmationSheet *>()) != nullptr);
        QCOMPARE(sheet->findChild<TextLine *>(QStringLiteral("confirmation-sheet-title"))->text(), QStringLiteral("Martín Pereira"));
        QCOMPARE(sheet->mainButton()->params().label, QStringLiteral("Cerrar sesión"));
        QVERIFY(sheet->secondaryButton()->tap());
        // Waits until the first sheet is destroyed, or the second search below could find it
        // instead of the new one.
        QTRY_VERIFY(rig.window->findChild<ConfirmationSheet *>() == nullptr);
        QVERIFY(rig.auth->isPatientSession());
        // Leaving the sheet keeps the home as the current page, which is why the `home` pointer
        // can be used again for the second opening.
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientHomeView));
        // "Cerrar sesión" signs out, then shows the sign-in page.
        home->viewModel()->selectTab(ClientTab::profile);
        QTRY_VERIFY((sheet = rig.window->findChild<ConfirmationSheet *>()) != nullptr);
        QVERIFY(sheet->mainButton()->tap());
        // The stored session is cleared on the rig's virtual time.
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::loginView));
        // Checked once the sign-in page is there: by then the session must already have ended.
        QVERIFY(!rig.auth->isPatientSession());
    }

    // The desktop account button opens the profile sheet with the focus on
    // "Volver": a person who presses Enter right away stays signed in.
    void theProfileSheetOpensOnTheWayBack()
    {
        PortalRig rig(QSize(1280, 800));
        rig.stubChatThread();
        rig.signInMartin();
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        testing_support::PersonWalk walk(rig.window.get());
        QVERIFY2(walk.click(QStringLiteral("client-account-button")), qPrintable(walk.why()));
        // Reading the focus makes sense only once the sheet exists, so its main button is awaited
        // first.
        QVERIFY2(walk.waitFor(QStringLiteral("confirmation-sheet-main")), qPrintable(walk.why()));
        QTRY_COMPARE(walk.focusName(), QStringLiteral("confirmation-sheet-secondary"));
        // Return goes to whatever has the focus, without moving it first. Had the sheet opened on
        // its main button, this press would sign the patient out.
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitGone(QStringLiteral("confirmation-sheet")), qPrintable(walk.why()));
        QVERIFY(rig.auth->isPatientSession());
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientHomeView));
    }

    void theDemoPatientsHome()
    {
        PortalRig rig(QSize(1280, 800));
        rig.signIn(devdemo::patientEmail);
        ClientHomeView view;
        view.resize(1280, 800);
        view.show();
        view.host()->refresh();
        ClientHomeViewModel *vm = view.viewModel();
        QTRY_VERIFY(!vm->busy(ClientHomeViewModel::contentKey()) && vm->nextSession().has_value());
        QVERIFY(view.host()->showsDesktop());
        QCOMPARE(vm->greetingName(), QStringLiteral("Martín"));
        QCOMPARE(vm->therapistName(), QStringLiteral("Lucía Fernández"));
        QVERIFY(vm->hasCompletedIntake());
        // The older form's question without an id is answered by its text.
        bool found = false;
        // The flag is needed because a form without this question would run through the loop
        // without a single comparison and pass.
        for (const ClientAnswerPair &pair : vm->intakeAnswers())
            if (pair.question == QStringLiteral("¿Algo más que quieras contarle a Lucía?")) {
                QCOMPARE(pair.answer, QStringLiteral("Prefiero que las sesiones sean después de las 18."));
                found = true;
            }
        QVERIFY(found);
        // The greeting is polled on the widget too, as the view model can know the name before the
        // page displays it.
        QTRY_COMPARE(view.findChild<TextLine *>(QStringLiteral("client-home-shell"))->text(), QStringLiteral("Hola, Martín"));
        for (const char *key : {"client-home-reprogramar", "client-home-ver-todas", "client-home-agendar-otra",
                                "client-home-mis-respuestas"})
            QVERIFY2(view.findChild<QWidget *>(QString::fromLatin1(key)), key);
    }

    // The demo's conversation belongs to the next session, so the card's
    // preview, the thread it opens and the inbox are one conversation.
    void theChatCardOpensTheConversationItPreviews()
    {
        PortalRig rig;
        // The demo's chat as the program has it, at the rig's time.
        const qint64 now = rig.server.nowUtcMs();
        // The order matters: the rig's own chat is emptied, the demo's conversation is seeded, it
        // is tied to the patient's next appointment, and the unread message is added last.
        rig.server.chat().clear();
        rig.server.chat().seed(rig.server.store(), now);
        rig.server.chat().followPatientsNextAppointment(rig.server.store(), now);
        rig.server.chat().seedUnreadForPatient(now);
        rig.stubChatThread();
        rig.signInMartin();
        runSync(rig.chat->loadInbox());
        // One conversation before opening the card is the baseline for the same count at the end.
        QCOMPARE(rig.chat->conversations().size(), 1);
        ClientHomeViewModel vm;
        QVERIFY(vm.nextSession());
        QVERIFY(vm.chatPreviewText().startsWith(QStringLiteral("Martín, te dejé el formulario de seguimiento")));
        QCOMPARE(vm.unreadChatCount(), 1);
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        vm.openChat();
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::chatThreadView));
        // Asks for the conversation by the next session's id. It has to return the seeded one,
        // recognised by its id.
        const models::ChatConversation opened = runSync(rig.chat->openReservation(vm.nextSession()->id()));
        QCOMPARE(opened.id(), QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001"));
        // The inbox is loaded afresh, so a second conversation created by opening the thread would
        // be counted.
        runSync(rig.chat->loadInbox());
        QCOMPARE(rig.chat->conversations().size(), 1);
    }

    void tabs()
    {
        PortalRig rig;
        rig.stubChatThread();
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        ClientHomeViewModel vm;
        // The home tab on the home does nothing, so the stack is compared at once and still holds
        // one page.
        vm.selectTab(ClientTab::home);
        QCOMPARE(rig.navigation->pageStack(), QStringList({QString::fromLatin1(Routes::clientHomeView)}));
        vm.selectTab(ClientTab::sessions);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientSessionsView));
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        // Without a reservation, the chat list; with one, its thread.
        vm.selectTab(ClientTab::chat);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::chatView));
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        // The same view model is used again: it has to look up the reservation when the tab is
        // chosen, not when it was made.
        rig.flow->reservations = {reservation(QStringLiteral("r-1"), kNow.addDays(2))};
        vm.selectTab(ClientTab::chat);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::chatThreadView));
    }
};

QTEST_MAIN(TestClientHome)
#include "test_client_home.moc"

/*
 * Checks the patient's list of sessions at three depths: the list as the service returns it, the
 * texts ClientSessionsViewModel makes from one record, and the rows and messages
 * ClientSessionsView finally shows. The view cases sign in, plant a reply for the sessions path on
 * the rig's server, and then show the view, whose loading picks that reply up. The order matters,
 * because a reply planted after the view is shown could come too late. What is on screen is read
 * back by object name, counting visible widgets alone, so hidden messages do not disturb the
 * comparisons.
 */
#include "ui/views/patient_side/client_sessions/client_session_row.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view.h"
#include "ui/views/patient_side/client_sessions/client_sessions_view_model.h"

#include "routing/routes.h"
#include "support/geometry_check.h"
#include "support/portal_rig.h"
#include "support/screenshots.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"

#include <QAccessible>
#include <QTest>

using testing_support::PortalRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// The planted replies and the request check must name the same path, or the view would be served
// the demo data instead.
const QByteArray kPath = "/api/app/mis-sesion";

// Builds one session as the server would send it. The times are plain text without a zone, which
// the app reads as UTC.
nlohmann::ordered_json record(const char *start, const char *end, int estado, std::optional<int> modalidad,
                              const char *name)
{
    nlohmann::ordered_json item;
    item["inicioUtc"] = start;
    item["finUtc"] = end;
    item["terapeutaNombre"] = name;
    item["estado"] = estado;
    // Without a modality the key is left out altogether, not written as null, as in the old
    // records.
    if (modalidad)
        item["modalidad"] = *modalidad;
    return item;
}

// Collects the visible labels that share one object name. Visibility is judged relative to root,
// so a label counts unless it or something between it and root is hidden.
QStringList texts(QWidget *root, const char *key)
{
    QStringList out;
    for (TextLine *line : root->findChildren<TextLine *>(QString::fromLatin1(key)))
        if (line->isVisibleTo(root))
            out << line->text();
    return out;
}

// The shown rows, each drawn as one widget: their times or details in order.
QStringList rowTexts(QWidget *root, QString (ClientSessionRow::*text)() const)
{
    QStringList out;
    // The member pointer picks which text is read, so one helper serves both timeText and
    // detailText.
    for (ClientSessionRow *row : root->findChildren<ClientSessionRow *>(QStringLiteral("client-sessions-row")))
        if (row->isVisibleTo(root))
            out << (row->*text)();
    return out;
}

} // namespace

class TestClientSessions : public QObject
{
    Q_OBJECT

private slots:
    // Asks the service directly, with no view involved, so a failure here points at the data or
    // its reading and not at the page.
    void theDemoPatientsListAsTheServerSplitsIt()
    {
        PortalRig rig;
        rig.signIn(devdemo::patientEmail);
        const models::MisSesionesDto list = runSync(rig.misSesiones->getList());
        // The least sizes also keep the loops below from passing over empty lists.
        QVERIFY(list.proximas().size() >= 2);
        QVERIFY(list.pasadas().size() >= 3);
        // The rig's clock decides what is past, not the clock of the machine running the test.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(rig.time.nowUtcMs(), Qt::UTC);
        // Written without a zone, read as UTC; split at the server's now.
        for (const models::MisSesionHorarioDto &item : list.proximas())
            QVERIFY(item.finUtc() > now);
        // The end of a session decides, not its start: one that has begun but not finished is
        // still ahead, and one that ends exactly now is past.
        for (const models::MisSesionHorarioDto &item : list.pasadas())
            QVERIFY(item.finUtc() <= now);
        // Past ones newest first.
        for (qsizetype i = 1; i < list.pasadas().size(); ++i)
            QVERIFY(list.pasadas()[i - 1].inicioUtc() >= list.pasadas()[i].inicioUtc());
        // The seeded states: a pending online request ahead, held, refused and
        // an old record without modality behind.
        const auto has = [](const QList<models::MisSesionHorarioDto> &items, auto test) {
            return std::any_of(items.begin(), items.end(), test);
        };
        // Both conditions must hold for the same record; a pending one and a different online one
        // would not do.
        QVERIFY(has(list.proximas(), [](const auto &s) { return s.estado() == 1 && s.isOnline(); }));
        QVERIFY(has(list.proximas(), [](const auto &s) { return s.isConfirmed(); }));
        QVERIFY(has(list.pasadas(), [](const auto &s) { return s.estado() == 4; }));
        QVERIFY(has(list.pasadas(), [](const auto &s) { return s.estado() == 3; }));
        QCOMPARE(list.proximas().first().terapeutaPrimerNombre(), QStringLiteral("Lucía"));
    }

    // The texts come from static functions that take the record, so no view model or reply is
    // needed, but the rig still supplies the zones.
    void rowsShowTheRecordsInTheDisplayClock()
    {
        PortalRig rig;
        models::MisSesionHorarioDto::Fields f;
        // Tuesday 15 December 2026, 13:00 to 13:50 UTC: 10:00 to 10:50 in Montevideo.
        f.inicioUtc = QDateTime(QDate(2026, 12, 15), QTime(13, 0), Qt::UTC);
        f.finUtc = QDateTime(QDate(2026, 12, 15), QTime(13, 50), Qt::UTC);
        // The stray spaces are deliberate: the first name must come out as "Lucía", with none of
        // them around it.
        f.terapeutaNombre = QStringLiteral("   Lucía    Fernández  ");
        f.estado = 3;
        const models::MisSesionHorarioDto session(f);
        QCOMPARE(ClientSessionsViewModel::weekdayShort(session), QStringLiteral("Mar"));
        QCOMPARE(ClientSessionsViewModel::dayOfMonth(session), QStringLiteral("15"));
        QCOMPARE(ClientSessionsViewModel::timeText(session), QStringLiteral("10:00 a 10:50"));
        // No modality was set on this record, and it reads as "Presencial".
        QCOMPARE(ClientSessionsViewModel::detail(session), QStringLiteral("Presencial · con Lucía"));
        QCOMPARE(ClientSessionsViewModel::statusLabel(session), QStringLiteral("Por confirmar"));
        f.estado = 4;
        f.modalidad = 1;
        // With a blank name the whole "· con ..." part goes, so no separator is left hanging after
        // "Online".
        f.terapeutaNombre = QStringLiteral("  ");
        QCOMPARE(ClientSessionsViewModel::detail(models::MisSesionHorarioDto(f)), QStringLiteral("Online"));
        QCOMPARE(ClientSessionsViewModel::statusLabel(models::MisSesionHorarioDto(f)), QStringLiteral("Confirmada"));

        // A device three hours behind, showing its own clock.
        rig.deviceZone.setZone("America/Chicago");
        // The device's zone counts once this preference is on. Chicago is six hours behind UTC in
        // December, so 13:00 UTC becomes 07:00, where Montevideo, at three hours behind, gave
        // 10:00.
        ClinicTime::preferDeviceLocal().setValue(true);
        QCOMPARE(ClientSessionsViewModel::timeText(session), QStringLiteral("07:00 a 07:50"));
    }

    void aRowIsOneWidgetHeardAsOneLine_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("heard");
        // The heights the rows had as a tile, two texts and a chip in layouts.
        QTest::newRow("desktop") << true << 468 << 80
                                 << QStringLiteral("Mar 15, 10:00 a 10:50, Presencial · con Lucía, Por confirmar");
        // The compact row is lower but is read out with the same words; the face changes the
        // drawing and not the content.
        QTest::newRow("compact") << false << 400 << 72
                                 << QStringLiteral("Mar 15, 10:00 a 10:50, Presencial · con Lucía, Por confirmar");
    }

    // Builds a row outside any view, so its height and texts depend on the record, the face and
    // the width alone.
    void aRowIsOneWidgetHeardAsOneLine()
    {
        QFETCH(bool, desktop);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, heard);
        PortalRig rig;
        models::MisSesionHorarioDto::Fields f;
        f.inicioUtc = QDateTime(QDate(2026, 12, 15), QTime(13, 0), Qt::UTC);
        f.finUtc = QDateTime(QDate(2026, 12, 15), QTime(13, 50), Qt::UTC);
        f.terapeutaNombre = QStringLiteral("Lucía Fernández");
        // State 1 reads "Por confirmar", the same words as state 3 in the case above.
        f.estado = 1;
        const auto face = desktop ? client_sessions_rows::Face::desktop : client_sessions_rows::Face::compact;
        ClientSessionRow row(models::MisSesionHorarioDto(f), true, face);
        // The row paints everything itself. With no child labels to look up, the texts are checked
        // through its own accessors.
        QVERIFY(row.findChildren<QWidget *>().isEmpty());
        QCOMPARE(row.dateCaption(), QStringLiteral("Mar"));
        QCOMPARE(row.dayOfMonth(), QStringLiteral("15"));
        QCOMPARE(row.statusLabel(), QStringLiteral("Por confirmar"));
        QCOMPARE(row.chip().tone, StatusChipTone::warn);
        // Compares two booleans: the chip has no icon on the desktop and has one on the compact
        // face.
        QCOMPARE(row.chip().icon.isNull(), desktop);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&row);
        QVERIFY(accessible);
        // Without child widgets a screen reader has just this name to go by, so it must hold date,
        // time, detail and status.
        QCOMPARE(accessible->text(QAccessible::Name), heard);
        QCOMPARE(row.heightForWidth(width), height);
        // Beyond the width where the texts fit on one line, more room must not change the height.
        QCOMPARE(row.heightForWidth(width + 300), height);
        if (!desktop) {
            // In a 420 px window the detail beside "Por confirmar" stays one
            // line, cut at its end, and the row keeps its height.
            testing_support::ScreenTheme theme(false);
            ClientSessionRow phone(models::MisSesionHorarioDto(f), true, face);
            QCOMPARE(phone.heightForWidth(346), height);
            phone.resize(346, height);
            QVERIFY(!testing_support::saveScreenshot(&phone, QStringLiteral("client-sessions-row-346-compact")).isEmpty());
        }
        // Too narrow for the texts on one line: the time wraps (on the
        // desktop the detail too) and the row grows to hold them; it never
        // gets shorter than its least height.
        const int narrow = row.minimumSizeHint().width() + 40;
        QVERIFY2(row.heightForWidth(narrow) > height, qPrintable(QString::number(row.heightForWidth(narrow))));
        QVERIFY(row.heightForWidth(narrow) >= row.minimumSizeHint().height());
        // Asked again after the narrow width: a height remembered from the last question would
        // show up here.
        QCOMPARE(row.heightForWidth(width), height);
        // The picture needs the wrapped height set by hand, as no layout holds this row.
        row.resize(narrow, row.heightForWidth(narrow));
        QVERIFY(!testing_support::saveScreenshot(&row, desktop ? QStringLiteral("client-sessions-row-wrapped-desktop")
                                                               : QStringLiteral("client-sessions-row-wrapped-compact"))
                     .isEmpty());
    }

    void repliesThatReadAsEmptyShowBothEmptyTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("empty object") << 0;
        QTest::newRow("empty body") << 1;
        QTest::newRow("null lists") << 2;
    }

    // An empty object, an empty body and null lists must all read as having no sessions, and not
    // as a failed load.
    void repliesThatReadAsEmptyShowBothEmptyTexts()
    {
        QFETCH(int, kind);
        PortalRig rig(QSize(420, 860));
        rig.signIn(devdemo::patientEmail);
        nlohmann::ordered_json nulls;
        // Both keys are present with null values, unlike the empty object, where they are missing.
        nulls["proximas"] = nullptr;
        nulls["pasadas"] = nullptr;
        // Kind 1 sends status 200 with no body, kind 0 sends {}, and kind 2 the two nulls.
        rig.server.faults().replaceReplyNext(kPath, kind == 1   ? DevReply::empty(200)
                                                    : kind == 0 ? DevReply::json(nlohmann::ordered_json::object())
                                                                : DevReply::json(nulls));
        ClientSessionsView view;
        view.resize(420, 860);
        view.show();
        // Not being busy is also true before loading has begun, so a request must have reached the
        // server as well.
        QTRY_VERIFY(!view.viewModel()->busy(ClientSessionsViewModel::contentKey()) && !rig.server.requestsTo(kPath).isEmpty());
        QVERIFY(!view.viewModel()->loadFailed());
        QTRY_COMPARE(texts(&view, "client-sessions-empty"),
                     QStringList({QStringLiteral("Todavía no tenés turnos próximos."),
                                  QStringLiteral("Todavía no tenés sesiones anteriores.")}));
        auto *error = view.findChild<QWidget *>(QStringLiteral("client-sessions-load-error"));
        // The error line exists in the tree even when all went well; it is hidden, so finding it
        // proves nothing by itself.
        QVERIFY(error && !error->isVisibleTo(&view));
    }

    // Nothing received: the failure stands alone, with no "Todavía no
    // tenés…" under it (she may have many sessions).
    void aFailureOrOneBadRecordShowsTheLineAndNothingElse_data()
    {
        QTest::addColumn<bool>("serverError");
        QTest::addColumn<QSize>("size");
        QTest::newRow("500 compact") << true << QSize(420, 860);
        QTest::newRow("bad record desktop") << false << QSize(1280, 800);
    }

    // Two ways to fail, a server error and a reply that cannot be read in full, must leave the
    // page in the same state.
    void aFailureOrOneBadRecordShowsTheLineAndNothingElse()
    {
        QFETCH(bool, serverError);
        QFETCH(QSize, size);
        PortalRig rig(size);
        rig.signIn(devdemo::patientEmail);
        if (serverError) {
            rig.server.faults().status(kPath, 500);
        } else {
            // The upcoming record is sound and so is the first past one, but the 42 after it is no
            // session. That one entry makes the whole reply fail, so even the sound upcoming
            // record is not shown.
            nlohmann::ordered_json body;
            body["proximas"] = nlohmann::ordered_json::array(
                {record("2026-12-16T13:00:00", "2026-12-16T13:50:00", 2, 1, "Lucía Fernández")});
            body["pasadas"] = nlohmann::ordered_json::array(
                {record("2026-12-01T13:00:00", "2026-12-01T13:50:00", 4, 0, "Lucía Fernández"), 42});
            rig.server.faults().replaceReplyNext(kPath, DevReply::json(body));
        }
        ClientSessionsView view;
        view.resize(size);
        view.show();
        QTRY_VERIFY(view.viewModel()->loadFailed());
        QVERIFY(view.viewModel()->upcoming().isEmpty());
        QVERIFY(view.viewModel()->past().isEmpty());
        QTRY_COMPARE(texts(&view, "client-sessions-load-error-message"),
                     QStringList({QStringLiteral("No se pudieron cargar tus sesiones.")}));
        // The lists are empty here too, so the view has to tell "failed" from "none" by
        // loadFailed() and not by their size.
        QVERIFY(texts(&view, "client-sessions-empty").isEmpty());
        QVERIFY(rowTexts(&view, &ClientSessionRow::timeText).isEmpty());
    }

    // The record of the 20th is sent ahead of the one of the 16th. If the app sorted by date the
    // two would change places, and 14:00 would come before 10:00.
    void recordsKeepTheServersOrder()
    {
        PortalRig rig(QSize(1280, 800));
        rig.signIn(devdemo::patientEmail);
        nlohmann::ordered_json body;
        body["proximas"] = nlohmann::ordered_json::array(
            {record("2026-12-20T13:00:00", "2026-12-20T13:50:00", 1, 1, "Lucía Fernández"),
             record("2026-12-16T17:00:00", "2026-12-16T17:50:00", 2, std::nullopt, "Lucía Fernández")});
        // The past list is empty, yet its card still needs a title and a count for the check at
        // the end.
        body["pasadas"] = nlohmann::ordered_json::array();
        rig.server.faults().replaceReplyNext(kPath, DevReply::json(body));
        ClientSessionsView view;
        view.resize(1280, 800);
        view.show();
        QTRY_COMPARE(rowTexts(&view, &ClientSessionRow::timeText),
                     QStringList({QStringLiteral("10:00 a 10:50"), QStringLiteral("14:00 a 14:50")}));
        // The second record was sent without a modality and reads as "Presencial".
        QCOMPARE(rowTexts(&view, &ClientSessionRow::detailText),
                 QStringList({QStringLiteral("Online · con Lucía"), QStringLiteral("Presencial · con Lucía")}));
        QCOMPARE(view.findChild<TextLine *>(QStringLiteral("client-sessions-upcoming-count"))->text(), QStringLiteral("2"));
        QVERIFY(view.host()->showsDesktop());
        // Each count stands on the middle of its card's title.
        for (const QString &card : {QStringLiteral("client-sessions-upcoming"), QStringLiteral("client-sessions-past")}) {
            // The object names of both cards follow one pattern, card name plus "-title" or
            // "-count". Centres are mapped to the view, since the two widgets may have different
            // parents.
            auto *title = view.findChild<QWidget *>(card + QStringLiteral("-title"));
            auto *count = view.findChild<QWidget *>(card + QStringLiteral("-count"));
            QVERIFY(title && count);
            QTRY_VERIFY2(qAbs(title->mapTo(&view, title->rect().center()).y() - count->mapTo(&view, count->rect().center()).y()) <= 1,
                         qPrintable(card));
        }
    }

    // The tabs behave in three ways: the page's own tab does nothing, chat opens its page, and
    // home and profile both end on the home page.
    void tabs()
    {
        PortalRig rig;
        rig.signIn(devdemo::patientEmail);
        ClientSessionsViewModel vm;
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientSessionsView));
        vm.selectTab(ClientTab::sessions);
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientSessionsView));
        vm.selectTab(ClientTab::chat);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::chatView));
        for (const ClientTab tab : {ClientTab::home, ClientTab::profile}) {
            vm.selectTab(tab);
            // Compares the whole stack and not just the current route: the earlier pages must be
            // gone, so there is nothing to go back to.
            QCOMPARE(rig.navigation->pageStack(), QStringList({QString::fromLatin1(Routes::clientHomeView)}));
            // Returns to the sessions page, so the next tab cannot pass on the stack the one
            // before it left.
            rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientSessionsView));
        }
    }
};

QTEST_MAIN(TestClientSessions)
#include "test_client_sessions.moc"

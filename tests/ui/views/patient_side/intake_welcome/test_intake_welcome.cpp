/*
 * Checks the first page of the intake: how its view model obtains the therapist and the form, and
 * how the page shows them, a failed load and the consent row. Loading has three ways in: a flow
 * that already holds both, a link's slug resolved through the server, and a therapist's own run
 * that finds the slug from the account. The rig's server records the requests, so the tests can
 * tell which way was taken. The results land in the rig's flow, which the view model reads for its
 * texts.
 */
#include "ui/views/patient_side/intake_welcome/intake_welcome_view.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view_model.h"

#include "config/app_settings.h"
#include "fakes/fake_url_launcher.h"
#include "routing/routes.h"
#include "support/intake_rig.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include "ui/views/patient_side/intake_welcome/intake_consent_row.h"

#include <QImage>
#include <QRegion>
#include <QTest>

using testing_support::IntakeRig;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {
// The request that turns a link into a therapist and a form. The first test proves it is not sent,
// the second that it carries the slug.
const QByteArray kContextPath = "/api/app/public-booking/intake-context";
}

class TestIntakeWelcome : public QObject
{
    Q_OBJECT

private slots:
    // When the flow is already filled, load() must be content with it, and starting leads straight
    // to the form.
    void aFlowThatHoldsTherapistAndFormAsksNothing()
    {
        IntakeRig rig;
        rig.openLuciasIntake();
        // The precondition of the test: without both parts in the flow, a request would be
        // rightful.
        QVERIFY(rig.flow->professional && rig.flow->form);
        // Opening the intake may itself have asked the server, so the count is taken now and
        // compared, instead of expecting zero.
        const qsizetype before = rig.server.requestsTo(kContextPath).size();
        IntakeWelcomeViewModel vm;
        runSync(vm.load());
        QCOMPARE(rig.server.requestsTo(kContextPath).size(), before);
        QVERIFY(vm.form());
        QCOMPARE(vm.therapistName(), QStringLiteral("Lucía Fernández"));
        QCOMPARE(vm.therapistFirstName(), QStringLiteral("Lucía"));
        QCOMPARE(vm.therapistInitials(), QStringLiteral("LF"));
        QCOMPARE(vm.specialty(), QStringLiteral("Psicología clínica"));
        // The second step carries the form's own name, not a fixed text.
        QCOMPARE(vm.steps().at(1).title, rig.flow->form->nombre());
        QVERIFY(!vm.loadFailed());

        // Starting does not need the consent box.
        QVERIFY(!vm.consentsToCare());
        vm.start();
        // The route can change after start() has returned, so it is awaited.
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeFormView); }));
    }

    // Here the flow knows the slug alone. One load has to fill in the professional and the form.
    void aLinkIsResolvedThroughTheIntakeContext()
    {
        IntakeRig rig;
        rig.signIn(devdemo::unassignedPatientEmail);
        rig.flow->slug = QStringLiteral("lucia-fernandez");
        // An answer left from an earlier intake. It is planted so that the empty list below shows
        // that load() drops answers that do not belong to the form it resolved.
        rig.flow->answers.append({QStringLiteral("old"), models::RespuestaPreguntaDto({QStringLiteral("old"), {}, {}})});
        IntakeWelcomeViewModel vm;
        runSync(vm.load());
        // The query is compared byte for byte, so a further parameter would fail here too.
        QCOMPARE(rig.server.requestsTo(kContextPath).last().rawQuery, QByteArray("slug=lucia-fernandez"));
        QVERIFY(rig.flow->professional);
        QVERIFY(rig.flow->form);
        QCOMPARE(vm.form()->id(), rig.flow->form->id());
        QVERIFY(rig.flow->answers.isEmpty());
        QCOMPARE(vm.previewTitle(), QStringLiteral("Vista Previa: ") + rig.flow->form->nombre().trimmed());
    }

    void aFailedLoadShowsTheLineAndKeepsComenzarOff()
    {
        IntakeRig rig;
        rig.signIn(devdemo::unassignedPatientEmail);
        // An id that matches no form makes the load fail.
        rig.flow->formId = QStringLiteral("no-such-form");
        IntakeWelcomeView view;
        view.resize(400, 800);
        view.show();
        // The test never calls load(): the page starts it by itself once built, and the wait is
        // for its failure.
        QVERIFY(spinUntil([&] { return view.viewModel()->loadFailed(); }));
        QCoreApplication::processEvents();
        // With no therapist loaded, the page falls back to general initials and a general
        // specialty instead of leaving them blank.
        QCOMPARE(view.viewModel()->therapistInitials(), QStringLiteral("AM"));
        QCOMPARE(view.viewModel()->specialty(), QStringLiteral("Consulta"));
        auto *error = view.findChild<TextLine *>(QStringLiteral("intake-welcome-error"));
        QVERIFY(error && error->isVisibleTo(&view));
        auto *start = view.findChild<AppButton *>(QStringLiteral("intake-start"));
        // A button without an action is how the page keeps the patient from starting without a
        // form.
        QVERIFY(start && !start->hasAction());
    }

    // A therapist tries the form with no slug in the flow. The slug is worked out from the
    // signed-in account, used to ask for the form and then left in the flow.
    void theTherapistsOwnRunWithoutALink()
    {
        IntakeRig rig;
        rig.signIn(devdemo::therapistEmail);
        // The true makes this a preview run, as preview() confirms below.
        IntakeWelcomeViewModel vm(true);
        runSync(vm.load());
        QVERIFY(!rig.server.requestsTo("/api/app/staff/me").isEmpty());
        QVERIFY(!rig.server.requestsTo("/api/app/professional").isEmpty());
        QCOMPARE(rig.server.requestsTo("/api/app/public-booking/intake-form").last().rawQuery,
                 QByteArray("slug=lucia-fernandez"));
        QCOMPARE(rig.flow->slug, QStringLiteral("lucia-fernandez"));
        QVERIFY(vm.form());
        QVERIFY(vm.preview());
        QVERIFY(!vm.loadFailed());
    }

    void thePrivacyLinkOpensTheConfiguredPage()
    {
        IntakeRig rig;
        auto *launcher = new FakeUrlLauncher;
        // The fake takes the launcher's place before the page is built. Its pointer is kept to
        // read which addresses were opened.
        core::locator().replace<platform::UrlLauncher>(launcher);
        rig.openLuciasIntake();
        IntakeWelcomeView view;
        view.resize(400, 800);
        view.show();
        // The consent text names the therapist, so the form is awaited before the row is measured.
        QVERIFY(spinUntil([&] { return view.viewModel()->form().has_value(); }));
        QCoreApplication::processEvents();
        auto *row = view.findChild<IntakeConsentRow *>();
        QVERIFY(row);
        auto *link = view.findChild<QWidget *>(QStringLiteral("intake-privacy-link"));
        QVERIFY(link && link->isVisible());
        // The link sits in the paragraph: its first words share a line with
        // the text before them, and they end with the full stop after them.
        const QList<QRect> pieces = row->linkPieces();
        QVERIFY(!pieces.isEmpty());
        // In the text's own coordinates an x of 0 would be the start of a line, so anything
        // greater means other words stand before the link.
        const QPoint firstPiece = link->mapTo(row->text(), pieces.first().topLeft());
        QVERIFY2(firstPiece.x() > 0, "the link starts its own line");
        QCOMPARE(row->text()->displayText(), IntakeConsentRow::consentText(QStringLiteral("Lucía"))
                                                 + QStringLiteral("Términos y Política de privacidad."));
        // Reached by Tab, its ring stays on the link's own words: nothing
        // around them (the words before it, the line below) is drawn over.
        view.activateWindow();
        // Keyboard focus and its ring need an active window; without this the two pictures could
        // be equal.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // The page is pictured before and after the focus arrives. Each pixel that differs is
        // taken as part of the ring and must fall on the link's words.
        const QImage plain = view.grab().toImage();
        link->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(static_cast<TapSurface *>(link)->showsFocusRing());
        const QImage focused = view.grab().toImage();
        QRegion words;
        for (const QRect &piece : pieces)
            words += QRect(link->mapTo(&view, piece.topLeft()), piece.size());
        // Around the paragraph (a caret blinking elsewhere on the page is no matter here).
        const QRect around = QRect(row->mapTo(&view, QPoint(0, 0)), row->size()).adjusted(-6, -6, 6, 6) & focused.rect();
        int changed = 0;
        // The scanned area reaches 6 pixels past the row, so a ring spilling over its edge is
        // caught too. It is cut to the picture, because pixel() must not be asked for a point
        // outside it.
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (focused.pixel(x, y) != plain.pixel(x, y)) {
                    ++changed;
                    QVERIFY2(words.contains(QPoint(x, y)), qPrintable(QStringLiteral("the ring covers %1,%2").arg(x).arg(y)));
                }
        // If no ring were drawn, the loop would find nothing wrong; this makes sure there was
        // something to compare.
        QVERIFY(changed > 20);
        link->clearFocus();
        // A click on the text beside the link toggles the box and opens nothing.
        QVERIFY(!view.viewModel()->consentsToCare());
        // The point (2, 2) lies on the paragraph's first words, ahead of the link.
        QTest::mouseClick(row->text(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(view.viewModel()->consentsToCare());
        QVERIFY(launcher->opened.isEmpty());
        // The middle of the first piece is sure to be on the words; the middle of the whole widget
        // may not be when the link wraps.
        QTest::mouseClick(link, Qt::LeftButton, {}, pieces.first().center());
        QCOMPARE(launcher->opened.size(), 1);
        // Still ticked: the click on the link did not also reach the box, which would have cleared
        // it.
        QVERIFY(view.viewModel()->consentsToCare());
        QCOMPARE(launcher->opened.first(), QUrl(AppSettings::current().privacyPageUrl()));
        QVERIFY(launcher->opened.first().path().endsWith(QStringLiteral("/privacidad")));
        // The name is on screen under its key.
        QCOMPARE(view.findChild<TextLine *>(QStringLiteral("intake-therapist"))->text(), QStringLiteral("Lucía Fernández"));
    }
};

// The application object made here is what lets the tests show, grab and click real widgets.
QTEST_MAIN(TestIntakeWelcome)
#include "test_intake_welcome.moc"

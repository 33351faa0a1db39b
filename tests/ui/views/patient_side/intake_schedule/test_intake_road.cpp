// The whole road of a public intake on the compact and the desktop layouts:
// the pending-intake page's "Completar formulario", the welcome, the form and
// the slot page, up to the request the stand-in records and the sent page.
#include "routing/routes.h"
#include "support/portal_rig.h"
#include "ui/views/patient_side/intake_form/intake_form_view.h"
#include "ui/views/patient_side/intake_form/intake_form_view_model.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view_model.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/layout_host.h"

#include <QTest>

using namespace testing_support;

namespace {

// Waits until the page on show is a View and returns it. qobject_cast gives null both for no page
// and for a page of another class, so the wait goes on through either. If the wait runs out, the
// null of the last look is returned, and the caller has to check it.
template<class View>
View *page(IntakeRig &rig)
{
    View *view = nullptr;
    spinUntil([&] { return (view = qobject_cast<View *>(rig.navigation->currentPage())) != nullptr; });
    return view;
}

// Finds the button by its object name at any depth under root and clicks its middle. A button that
// is missing or has no action gives false instead of a click, so the test stops at the press
// itself and not at a later wait for the next page.
bool press(QWidget *root, const char *key)
{
    auto *button = root->findChild<AppButton *>(QString::fromLatin1(key));
    if (!button || !button->hasAction())
        return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() / 2));
    return true;
}

} // namespace

// Runs the same road once for each window size. Each run builds its own PortalRig, which is why
// the booking requests can be counted from zero at the end.
class TestIntakeRoad : public QObject
{
    Q_OBJECT

private slots:
    void fromCompletarFormularioToTheRequest_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("compact") << QSize(420, 860);
        QTest::newRow("desktop") << QSize(1280, 800);
    }

    void fromCompletarFormularioToTheRequest()
    {
        QFETCH(QSize, size);
        PortalRig rig(size);
        rig.openLuciasIntake();
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        // Makes the pending-intake page the bottom of the stack; the full stack compared near the
        // end starts with it.
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientPendingIntakeView));
        QVERIFY(spinUntil([&] { return rig.navigation->currentPage() != nullptr; }));
        QVERIFY(press(rig.navigation->currentPage(), "pending-intake-start"));

        auto *welcome = page<IntakeWelcomeView>(rig);
        QVERIFY(welcome);
        welcome->host()->refresh();
        // The welcome has to hold the loaded form, with no work still running, before its start
        // button is pressed.
        QVERIFY(spinUntil([&] { return welcome->viewModel()->form().has_value() && !welcome->viewModel()->anyBusy(); }));
        QCoreApplication::processEvents();
        QVERIFY(press(welcome, "intake-start"));

        auto *form = page<IntakeFormView>(rig);
        QVERIFY(form);
        form->host()->refresh();
        QCoreApplication::processEvents();
        IntakeFormViewModel *fields = form->viewModel();
        fields->setPatientName(QStringLiteral("Camila"));
        // Answers just the required questions. One without options gets a text and an empty choice
        // list; one with options gets no text and its first option.
        for (const models::PreguntaAdmision &question : fields->preguntas()) {
            if (!question.obligatoria())
                continue;
            const QString key = IntakeFormViewModel::keyOf(question);
            if (question.opciones().isEmpty())
                fields->setAnswer(models::RespuestaPreguntaDto({key, QStringLiteral("Ansiedad"), {}}));
            else
                fields->setAnswer(models::RespuestaPreguntaDto({key, std::nullopt, {question.opciones().first()}}));
        }
        QCoreApplication::processEvents();
        QVERIFY(press(form, "intake-continue"));

        auto *schedule = page<IntakeScheduleView>(rig);
        QVERIFY(schedule);
        schedule->host()->refresh();
        IntakeScheduleViewModel *chooser = schedule->viewModel();
        // first() below needs a list that is not empty, and this wait ends the test if no slot
        // arrives.
        QVERIFY(spinUntil([&] { return !chooser->daySlots().isEmpty() && !chooser->anyBusy(); }));
        chooser->selectSlot(chooser->daySlots().first());
        QCoreApplication::processEvents();
        QVERIFY(press(schedule, "intake-schedule-submit"));
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::intakeSentView); }));

        const auto requests = rig.server.requestsTo("/api/app/public-booking/request");
        QCOMPARE(requests.size(), 1);
        // The name was set on the form page and is sent from the slot page, so finding it here
        // shows that it was carried from one page to the other.
        QVERIFY(requests.first().json->at("nombre") == "Camila");
        QVERIFY(!requests.first().json->at("respuestas").empty());
        QVERIFY(rig.flow->hasCompletedIntake);
        QVERIFY(rig.flow->currentReservation);
        // Under the sent page, the slot page still waits with its button off.
        QVERIFY(chooser->busy(IntakeScheduleViewModel::submitKey()));
        QCOMPARE(rig.navigation->pageStack(),
                 QStringList({QString::fromLatin1(Routes::clientPendingIntakeView), QString::fromLatin1(Routes::intakeWelcomeView),
                              QString::fromLatin1(Routes::intakeFormView), QString::fromLatin1(Routes::intakeScheduleView),
                              QString::fromLatin1(Routes::intakeSentView)}));

        // Back from the sent page (what Esc does) never shows the slot page again, ready
        // to send the same request: the patient lands on the home.
        rig.navigation->back();
        // One step back takes the stack from five pages to one: the home replaces the whole intake
        // instead of uncovering the page below.
        QVERIFY(spinUntil([&] { return rig.navigation->currentRoute() == QLatin1String(Routes::clientHomeView); }));
        QCOMPARE(rig.navigation->pageStack(), QStringList({QString::fromLatin1(Routes::clientHomeView)}));
        QCOMPARE(rig.server.requestsTo("/api/app/public-booking/request").size(), 1);
    }
};

// The class with Q_OBJECT is declared in this .cpp and not in a header, so its moc output has to
// be included below it.
QTEST_MAIN(TestIntakeRoad)
#include "test_intake_road.moc"

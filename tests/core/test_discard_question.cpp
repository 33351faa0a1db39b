// Every question asked before something written or recorded is thrown away
// looks and reads as one: "Descartar" in the danger colour, the answer that
// keeps things beside it and focused, whichever page asks.
#include "core/base_view_model.h"
#include "core/dialog_service.h"
#include "core/discard_question.h"
#include "core/service_locator.h"
#include "services/shell/current_route_service.h"
#include "support/overlay_window.h"
#include "support/run_sync.h"
#include "ui/views/intake_forms/descartar_cambios_formulario.h"
#include "ui/views/recording/session_recording/recording_questions.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

using testing_support::OverlayWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// The shown question's frame, once it is on screen.
QWidget *openQuestion(QWidget *host)
{
    // Stays null when spinUntil() gives up, so the caller's check on the frame is the check for a
    // timeout as well.
    QWidget *frame = nullptr;
    spinUntil([&] {
        for (QWidget *w : host->findChildren<QWidget *>(QStringLiteral("dialog-basic")))
            if (w->isVisible())
                frame = w;
        return frame != nullptr;
    });
    return frame;
}

using Ask = std::function<core::Task<bool>(const core::BaseViewModel &)>;

// Takes the request by value, so it lives in the coroutine's own frame while the dialog is open; a
// reference to a caller's temporary could dangle across the co_await.
core::Task<bool> askRequest(core::DialogRequest request)
{
    const std::optional<core::DialogResponse> answer =
        co_await core::locator().get<core::DialogService>().showDialog(request);
    // Gives false for a refusal and for a dismissal alike: an empty answer means that nobody
    // agreed to discard.
    co_return answer && answer->confirmed;
}

core::Task<bool> askPlain(QString title, QString description, QString keep)
{
    // Not a coroutine itself: it builds the request and passes on the task of askRequest(), so its
    // three strings are needed only until this call returns.
    return askRequest(core::DiscardQuestion::request(title, description, keep));
}

} // namespace

// QFETCH and addColumn need a meta type for the function column, just as they do for the strings.
Q_DECLARE_METATYPE(Ask)

class TestDiscardQuestion : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a way of asking with the title and the keeping answer it must show. The
    // asking is stored as a function and called later, because the service that shows the question
    // is put in place by the test body.
    void everyDiscardQuestionLooksAndOpensAlike_data()
    {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("keep");
        QTest::newRow("text not yet saved on a page (the route's leave guard)")
            << Ask([](const core::BaseViewModel &) {
                   return CurrentRouteService::askToDiscard(
                       QStringLiteral("Lo que escribiste todavía no se guardó y se va a perder."));
               })
            << QStringLiteral("¿Descartar los cambios?") << QStringLiteral("Seguir editando");
        // Same entry point as the row above with another description, so the title and the keeping
        // answer must not depend on that text.
        QTest::newRow("the general note")
            << Ask([](const core::BaseViewModel &) {
                   return CurrentRouteService::askToDiscard(
                       QStringLiteral("Lo que escribiste en la nota general no se va a guardar."));
               })
            << QStringLiteral("¿Descartar los cambios?") << QStringLiteral("Seguir editando");
        QTest::newRow("an intake form left")
            << Ask([](const core::BaseViewModel &page) { return preguntarDescartarCambiosFormulario(page, true); })
            << QStringLiteral("Descartar cambios") << QStringLiteral("Seguir editando");
        // Leaving and switching differ in the flag alone and must read the same.
        QTest::newRow("an intake form switched")
            << Ask([](const core::BaseViewModel &page) { return preguntarDescartarCambiosFormulario(page, false); })
            << QStringLiteral("Descartar cambios") << QStringLiteral("Seguir editando");
        // The note's section, the templates and frameworks, and a stored
        // recording build their question the same way.
        QTest::newRow("a stored recording")
            << Ask([](const core::BaseViewModel &) {
                   return askPlain(QStringLiteral("¿Descartar esta grabación?"), QStringLiteral("Se va a borrar."),
                                   QStringLiteral("Cancelar"));
               })
            << QStringLiteral("¿Descartar esta grabación?") << QStringLiteral("Cancelar");
        QTest::newRow("a recording with no audio")
            << Ask([](const core::BaseViewModel &) { return askRequest(RecordingQuestions::noAudio()); })
            << QStringLiteral("No se grabó audio en esta sesión") << QStringLiteral("Seguir intentando");
        // With both flags set, minimizing throws the recording away, so this question has to
        // follow the common look although its title does not speak of discarding.
        QTest::newRow("a short recording minimized")
            << Ask([](const core::BaseViewModel &) { return askRequest(RecordingQuestions::minimize(true, true)); })
            << QStringLiteral("Minimizar") << QStringLiteral("Seguir");
    }

    void everyDiscardQuestionLooksAndOpensAlike()
    {
        QFETCH(Ask, ask);
        QFETCH(QString, title);
        QFETCH(QString, keep);
        OverlayWindow ui;
        auto *dialogs = new core::DialogService;
        dialogs->attach(ui.host);
        // The service is attached to this row's window first and then put into the locator, where
        // askRequest() looks it up by type.
        core::locator().replace<core::DialogService>(dialogs);
        ui.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ui.window.get()));
        // Starts the focus outside the dialog, so finding it on the secondary button later proves
        // that the question moved it there.
        ui.pageField->setFocus();
        // Handed to the question by reference, so it has to live until the answer has come; both
        // stand in the same scope.
        core::BaseViewModel page;

        auto answer = start(ask(page));
        QWidget *frame = openQuestion(ui.host);
        QVERIFY(frame);
        QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), title);
        auto *main = frame->findChild<QPushButton *>(QStringLiteral("dialog-main"));
        auto *secondary = frame->findChild<QPushButton *>(QStringLiteral("dialog-secondary"));
        QVERIFY(main && secondary);
        QCOMPARE(main->text(), QStringLiteral("Descartar"));
        QCOMPARE(secondary->text(), keep);
        // Drawn in the danger colour, as every answer that throws something away.
        const QImage image = main->grab().toImage();
        // Samples the middle column three pixels below the top edge, where the button's fill shows
        // and not the letters of its text.
        const QColor middle = image.pixelColor(image.width() / 2, 3);
        // Compares channels instead of one exact colour. A red of (200, 40, 40) passes, as 200 is
        // above both 80 and 120, while a grey of (150, 150, 150) fails because 150 is not above
        // 300.
        QVERIFY2(middle.red() > 2 * middle.green() && middle.red() > 120,
                 qPrintable(QStringLiteral("the button is %1").arg(middle.name())));
        // It opens on the answer that keeps things: a key pressed out of habit throws nothing away.
        QCOMPARE(QApplication::focusWidget(), secondary);
        QTest::mouseClick(secondary, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return answer->done; }));
        // The outer optional matters: false means that the asking coroutine ran to its end and
        // chose to keep, while an empty value would mean that it returned nothing.
        QCOMPARE(answer->value, std::optional<bool>(false));
        // The locator is global and ui goes away at the end of this row, so the service attached
        // to it must not stay behind for the next row to find.
        core::locator().reset();
    }
};

QTEST_MAIN(TestDiscardQuestion)
#include "test_discard_question.moc"

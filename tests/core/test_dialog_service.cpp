/*
 * Exercises the dialog service in an overlay window: custom dialogs built by type number, the
 * plain dialog, and the ways they end. init() gives each test a fresh window and service with two
 * builders, one of which keeps the last request and completer so that a test can answer without
 * touching the widget. A test starts a dialog, acts on its frame, the scrim or navigation, then
 * spins the event loop until the answer is done. The answer holds a response when a button or
 * completer gave one and is empty when the dialog was dismissed.
 */
#include "core/dialog_service.h"

#include "support/overlay_window.h"
#include "support/run_sync.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using core::DialogCompleter;
using core::DialogRequest;
using core::DialogResponse;
using core::DialogService;
using testing_support::OverlayWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {
// The number is also part of the names the service gives: type 4 has the frame dialog-4 and the
// popup dialog:4.
constexpr int kTestDialog = 4;
constexpr int kWideDialog = 7;

// A dialog as the feature screens build them: its own widget, closing through
// the completer it was given.
class ConfirmContent : public QWidget
{
public:
    ConfirmContent(const DialogRequest &request, DialogCompleter completer)
    {
        auto *ok = new QPushButton(request.title, this);
        ok->setObjectName("test-ok");
        ok->setGeometry(0, 0, 120, 40);
        // The lambda keeps its own copies of the completer and the data, because request is a
        // reference that may be gone by the time of the click. The data goes back unchanged, so a
        // test can match the answer to its request: 42 in, 42 out.
        QObject::connect(ok, &QPushButton::clicked, this, [completer, data = request.data] {
            completer(DialogResponse{true, data});
        });
    }
    // Much smaller than the window, which leaves the scrim uncovered at (5, 5) for the barrier
    // click.
    QSize sizeHint() const override { return QSize(300, 200); }
};

class WideContent : public QWidget
{
public:
    // Asks for more than the window offers in either direction, so the frame's size comes from the
    // service's limits and not from the content.
    QSize sizeHint() const override { return QSize(2000, 2000); }
};
} // namespace

class TestDialogService : public QObject
{
    Q_OBJECT

    std::unique_ptr<OverlayWindow> _ui;
    // Declared after _ui and so destroyed before it; cleanup() keeps the same order.
    std::unique_ptr<DialogService> _dialogs;
    DialogRequest _lastRequest;
    // Lets a test answer, answer twice or answer too late, none of which a click on the dialog's
    // own button could do.
    DialogCompleter _lastCompleter;

    // The open one: a closed dialog's frame lingers until its deferred delete.
    QWidget *dialogFrame(int type) const
    {
        for (QWidget *frame : _ui->host->findChildren<QWidget *>(QStringLiteral("dialog-%1").arg(type)))
            if (frame->isVisible())
                return frame;
        // Null lets a test assert that a dialog is gone. Tests that use the frame straight away
        // rely on one being open.
        return nullptr;
    }

private slots:
    void init()
    {
        _ui = std::make_unique<OverlayWindow>();
        _dialogs = std::make_unique<DialogService>();
        // Has to come before a dialog is asked for: a service without a host answers empty, as the
        // last test shows.
        _dialogs->attach(_ui->host);
        _dialogs->registerCustomDialogBuilders({
            {kTestDialog,
             [this](const DialogRequest &request, DialogCompleter completer) -> QWidget * {
                 _lastRequest = request;
                 _lastCompleter = completer;
                 return new ConfirmContent(request, completer);
             }},
            {kWideDialog, [](const DialogRequest &, DialogCompleter) -> QWidget * { return new WideContent; }},
        });
    }

    void cleanup()
    {
        // The kept completer goes before the service it came from, and the service before the
        // window its dialogs live in.
        _lastCompleter = {};
        _dialogs.reset();
        _ui.reset();
    }

    void customDialogIsBuiltByTypeAndAnswersWithItsResponse()
    {
        QVERIFY(_dialogs->hasBuilder(kTestDialog));
        QVERIFY(!_dialogs->hasBuilder(99));
        DialogRequest request;
        request.title = "Cancelar turno";
        request.description = "Se avisará al paciente.";
        request.data = 42;
        // start() runs the coroutine up to its first suspension, so the builder has been called
        // and the frame exists by the next line, with no event loop turn between.
        auto answer = start(_dialogs->showCustomDialog(kTestDialog, request));

        QCOMPARE(_lastRequest.title, QString("Cancelar turno"));
        QCOMPARE(_lastRequest.description, QString("Se avisará al paciente."));
        QWidget *frame = dialogFrame(kTestDialog);
        QVERIFY(frame && frame->isVisible());
        QVERIFY(_ui->host->findChild<QWidget *>("overlay-scrim")->isVisible());
        QCOMPARE(frame->geometry().center(), _ui->host->rect().center());
        // The dialog is registered with navigation as a popup, which is what lets back() close it.
        QCOMPARE(_ui->popupEvents, QStringList{"push dialog:4"});
        QCOMPARE(_ui->navigation.popupCount(), 1);
        QVERIFY(!answer->done);

        QTest::mouseClick(frame->findChild<QPushButton *>("test-ok"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(answer->value->has_value());
        QCOMPARE((*answer->value)->confirmed, true);
        QCOMPARE((*answer->value)->data.toInt(), 42);
        QCOMPARE(_ui->popupEvents, (QStringList{"push dialog:4", "pop dialog:4"}));
        // Runs the pending deferred deletes now, so the checks below see the host after the closed
        // frame is really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialogFrame(kTestDialog));
        // With its last dialog gone the host must hide as well, or it would go on covering the
        // page.
        QVERIFY(_ui->host->isHidden());
    }

    void completerAnswersOnlyOnce()
    {
        auto answer = start(_dialogs->showCustomDialog(kTestDialog, DialogRequest{}));
        _lastCompleter(DialogResponse{true, "first"});
        // No event loop turn separates the two calls, so the first answer has to be fixed at the
        // moment it is given, and one pop may be recorded, not two.
        _lastCompleter(DialogResponse{false, "second"});
        QVERIFY(spinUntil([&] { return answer->done; }));
        QCOMPARE((*answer->value)->data.toString(), QString("first"));
        QCOMPARE(_ui->popupEvents, (QStringList{"push dialog:4", "pop dialog:4"}));

        // A completer called after the dialog was dismissed changes nothing either.
        DialogRequest dismissible;
        dismissible.barrierDismissible = true;
        auto second = start(_dialogs->showCustomDialog(kTestDialog, dismissible));
        QTest::keyClick(dialogFrame(kTestDialog), Qt::Key_Escape);
        // Escape has already settled the answer as empty; the late call must not replace that with
        // a response.
        _lastCompleter(DialogResponse{true, "late"});
        QVERIFY(spinUntil([&] { return second->done; }));
        QVERIFY(!second->value->has_value());
    }

    // Crosses the two gestures with the two settings, four rows in all, so each gesture is seen
    // both closing the dialog and leaving it open.
    void barrierAndEscapeDismissOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("barrier click, dismissible") << true << false;
        QTest::newRow("barrier click, not dismissible") << false << false;
        QTest::newRow("escape, dismissible") << true << true;
        QTest::newRow("escape, not dismissible") << false << true;
    }

    void barrierAndEscapeDismissOnlyWhenAllowed()
    {
        QFETCH(bool, dismissible);
        QFETCH(bool, useEscape);
        DialogRequest request;
        request.barrierDismissible = dismissible;
        auto answer = start(_dialogs->showCustomDialog(kTestDialog, request));
        if (useEscape)
            QTest::keyClick(dialogFrame(kTestDialog), Qt::Key_Escape);
        else
            QTest::mouseClick(_ui->host->findChild<QWidget *>("overlay-scrim"), Qt::LeftButton, {}, QPoint(5, 5));
        // Gives a wrong dismissal the chance to show. Without this turn the rows that must stay
        // open could pass just because the awaiter had not resumed yet.
        QCoreApplication::processEvents();

        if (dismissible) {
            QVERIFY(spinUntil([&] { return answer->done; }));
            QVERIFY(!answer->value->has_value());
            QCOMPARE(_ui->navigation.popupCount(), 0);
        } else {
            QVERIFY(!answer->done);
            QVERIFY(dialogFrame(kTestDialog)->isVisible());
            QCOMPARE(_ui->navigation.popupCount(), 1);
            // The dialog must still take an answer after the ignored gesture. A refusal is a
            // response with confirmed false, which is not the same as the empty value of a
            // dismissal.
            _lastCompleter(DialogResponse{false, {}});
            QVERIFY(spinUntil([&] { return answer->done; }));
            QVERIFY(answer->value->has_value());
        }
    }

    void backClosesTheDialogLikeAnyPopup()
    {
        // Holds the pending result of the pushed page, so the test can see that back() closed the
        // dialog and left the page under it open.
        auto page = start(_ui->navigation.navigateTo("/agenda-view"));
        auto answer = start(_dialogs->showCustomDialog(kTestDialog, DialogRequest{}));
        // The popup on top goes first, and the value given to back() does not become the dialog's
        // answer, which stays empty.
        QVERIFY(_ui->navigation.back("ignored"));
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(!answer->value->has_value());
        QCOMPARE(_ui->navigation.pageStack(), (QStringList{"/home", "/agenda-view"}));
        QVERIFY(!page->done);
    }

    // A question about something that can end while it is open (a
    // recording) closes, answered as dismissed, when that ends; on screen,
    // or still waiting for its covered page. Others stay.
    void aQuestionEndsWithItsSubject_data()
    {
        QTest::addColumn<bool>("covered");
        QTest::newRow("on screen") << false;
        QTest::newRow("waiting under a page") << true;
    }

    void aQuestionEndsWithItsSubject()
    {
        QFETCH(bool, covered);
        // Deleted by hand in both branches, because its end is the event under test.
        auto *subject = new QObject;
        DialogRequest about;
        about.title = "Minimizar";
        // A QPointer turns null when its object is deleted, so a question that is still waiting
        // can find out later that its subject has gone, with no dangling pointer.
        about.customData.insert("endsWith", QVariant::fromValue(QPointer<QObject>(subject)));
        if (covered) {
            // The asker's page is covered: the question waits for it.
            about.asker = _ui->navigation.currentPage();
            start(_ui->navigation.navigateTo("/agenda-view"));
            auto answer = start(_dialogs->showDialog(about));
            delete subject;
            // Uncovers the asker's page, the moment at which the waiting question would be shown.
            // Its subject is already gone, so it has to end as dismissed and leave no frame
            // behind.
            QVERIFY(_ui->navigation.back());
            QVERIFY(spinUntil([&] { return answer->done; }));
            QVERIFY(!answer->value->has_value());
            QVERIFY(_ui->host->findChildren<QWidget *>("dialog-basic").isEmpty());
            return;
        }
        DialogRequest other;
        other.title = "Otra";
        // Both questions are asked before subject goes, and only this one names it under endsWith,
        // so the deletion has to pick out one of the two.
        auto answer = start(_dialogs->showDialog(about));
        auto unrelated = start(_dialogs->showDialog(other));
        QVERIFY(!answer->done);
        delete subject;
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(!answer->value->has_value());
        QVERIFY(!unrelated->done);
        // A closed frame keeps its name until it is deleted, so the deferred deletes are sent on
        // each pass until one frame is left. Otherwise the findChild below could return the title
        // of the closed question.
        QVERIFY(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return _ui->host->findChildren<QWidget *>("dialog-basic").size() == 1;
        }));
        QCOMPARE(_ui->host->findChild<QLabel *>("dialog-title")->text(), QStringLiteral("Otra"));
    }

    // Either button gives a response and they differ in confirmed, so pressing the secondary one
    // is not mistaken for a dismissal.
    void plainDialogButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("main") << "dialog-main" << true;
        QTest::newRow("secondary") << "dialog-secondary" << false;
    }

    void plainDialogButtons()
    {
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        DialogRequest request;
        request.title = "Seña sin pagar";
        request.description = "El paciente todavía no pagó la seña.";
        request.mainButtonTitle = "Confirmar igual";
        request.secondaryButtonTitle = "Cancelar";
        auto answer = start(_dialogs->showDialog(request));

        // The plain dialog has no type number; its frame and its popup carry the word basic in
        // that place.
        QWidget *frame = _ui->host->findChild<QWidget *>("dialog-basic");
        QVERIFY(frame);
        QCOMPARE(frame->findChild<QLabel *>("dialog-title")->text(), request.title);
        QCOMPARE(frame->findChild<QLabel *>("dialog-description")->text(), request.description);
        QCOMPARE(frame->findChild<QPushButton *>("dialog-main")->text(), request.mainButtonTitle);
        QCOMPARE(frame->findChild<QPushButton *>("dialog-secondary")->text(), request.secondaryButtonTitle);
        QCOMPARE(_ui->popupEvents, QStringList{"push dialog:basic"});

        QTest::mouseClick(frame->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(answer->value->has_value());
        QCOMPARE((*answer->value)->confirmed, confirmed);
    }

    // The plain dialog opens on the answer that changes nothing, so Enter
    // pressed out of habit neither ends nor throws away anything.
    void plainDialogOpensOnItsSafeAnswer_data()
    {
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<bool>("mainFocused");
        QTest::addColumn<QString>("focused");
        QTest::newRow("beside a destructive main action") << "Seguir" << true << false << "dialog-secondary";
        // Danger outweighs the caller's wish: with both flags true the focus still goes to the
        // secondary button.
        QTest::newRow("destructive, though asked to open on the main one")
            << "Seguir" << true << true << "dialog-secondary";
        QTest::newRow("a plain question, on its cancel") << "Cancelar" << false << false << "dialog-secondary";
        // Here the secondary answer is the one with an effect, so the caller asks for focus on the
        // main button, and with no danger flag that wish is followed.
        QTest::newRow("a secondary answer that stops something") << "Minimizar" << false << true << "dialog-main";
        // An empty secondary title leaves no second button, so focus falls on the main one even
        // though it is marked as dangerous.
        QTest::newRow("one button") << QString() << true << false << "dialog-main";
    }

    void plainDialogOpensOnItsSafeAnswer()
    {
        QFETCH(QString, secondary);
        QFETCH(bool, danger);
        QFETCH(bool, mainFocused);
        QFETCH(QString, focused);
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks have to wait for activation.
        _ui->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_ui->window.get()));
        // Focus starts on the page's field, so the check below proves that the dialog took it
        // over.
        _ui->pageField->setFocus();
        DialogRequest request;
        request.title = "Minimizar";
        request.mainButtonTitle = "Detener";
        request.secondaryButtonTitle = secondary;
        request.customData.insert("mainButtonDanger", danger);
        request.customData.insert("mainButtonFocused", mainFocused);
        auto answer = start(_dialogs->showDialog(request));
        QWidget *frame = _ui->host->findChild<QWidget *>("dialog-basic");
        QVERIFY(frame);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        // Ends the question without pressing either button, so the row finishes with no coroutine
        // left waiting.
        _ui->navigation.back();
        QVERIFY(spinUntil([&] { return answer->done; }));
    }

    void plainDialogWithoutSecondaryShowsOneButton()
    {
        DialogRequest request;
        request.title = "No se pudo completar";
        request.mainButtonTitle = "Entendido";
        auto answer = start(_dialogs->showDialog(request));
        QWidget *frame = _ui->host->findChild<QWidget *>("dialog-basic");
        // The two missing texts are handled differently: without a secondary title no button is
        // created, while without a description the label exists and is hidden.
        QVERIFY(!frame->findChild<QPushButton *>("dialog-secondary"));
        QVERIFY(frame->findChild<QLabel *>("dialog-description")->isHidden());
        QTest::mouseClick(frame->findChild<QPushButton *>("dialog-main"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return answer->done; }));
    }

    void dialogNeverOutgrowsTheWindow()
    {
        auto answer = start(_dialogs->showCustomDialog(kWideDialog, DialogRequest{}));
        QWidget *frame = dialogFrame(kWideDialog);
        // The content asks for 2000, so the limit decides: the frame stays 48 pixels narrower than
        // the window, 552 of 600 here and 352 of 400 after the resize.
        QCOMPARE(frame->width(), 600 - 48);
        QCOMPARE(frame->height(), 720);
        _ui->window->resize(400, 640);
        QCOMPARE(frame->width(), 400 - 48);
        // The height limit is a share of the window: 576 is nine tenths of 640. These checks
        // follow resize() directly, so the open dialog has to be laid out again during the resize
        // itself.
        QCOMPARE(frame->height(), 576);
        QCOMPARE(frame->geometry().center(), _ui->host->rect().center());
        _ui->navigation.back();
    }

    void unknownTypeFailsAndNoWindowShowsNothing()
    {
        // A type without a builder is reported by an exception and not by an empty answer, which
        // would look like a dismissal. runSync() has to bring it out of the coroutine for the
        // macro to see it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 testing_support::runSync(_dialogs->showCustomDialog(99, DialogRequest{})));
        // Never attached to a host. Type 1 is registered, so it is the missing window and not the
        // type that decides the outcome.
        DialogService detached;
        detached.registerCustomDialogBuilders(
            {{1, [](const DialogRequest &, DialogCompleter) -> QWidget * { return new QWidget; }}});
        // Has to come before the call that warns; Qt Test also fails the test if the expected
        // message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no window"));
        const auto answer = testing_support::runSync(detached.showCustomDialog(1, DialogRequest{}));
        QVERIFY(!answer.has_value());
    }
};

QTEST_MAIN(TestDialogService)
#include "test_dialog_service.moc"

/*
 * Checks bottom sheets at two levels. BottomSheetService picks a registered builder by number and
 * gives an optional response when the sheet ends; the overlay host beneath it places the frame at
 * the bottom edge, keeps its height as a share of the window and lets a grab handle change it.
 * Each test has its own window, host and service. A sheet is opened with start, acted on with
 * simulated mouse and key events, and its pending answer is awaited by spinning the event loop.
 */
#include "core/bottom_sheet_service.h"

#include "support/overlay_window.h"
#include "support/run_sync.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using core::BottomSheetService;
using core::SheetCompleter;
using core::SheetRequest;
using core::SheetResponse;
using testing_support::OverlayWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {
// The numbers select a builder and also show up in names: type 0 has the frame "sheet-0" and the
// popup events "push sheet:0" and "pop sheet:0".
constexpr int kNotice = 0;
constexpr int kTall = 1;

// A sheet like the notice sheet: its title on a "Cerrar" button that confirms.
QWidget *noticeSheet(const SheetRequest &request, SheetCompleter completer)
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    auto *close = new QPushButton("Cerrar", sheet);
    close->setObjectName("notice-close");
    // The completer and the data are copied because the click comes long after this function has
    // returned, when the request reference may no longer be valid. Using the sheet as context ends
    // the connection with it.
    QObject::connect(close, &QPushButton::clicked, sheet,
                     [completer, data = request.data] { completer(SheetResponse{true, data}); });
    layout->addWidget(close);
    return sheet;
}
// A sheet with a grab handle on top of a short body: its height comes from
// its extent, never from its content.
QWidget *tallSheet(const SheetRequest &, SheetCompleter)
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *handle = new QWidget;
    // This name is what sets the handle apart from the body, which has another name and must not
    // drag the sheet.
    handle->setObjectName(core::OverlayHost::grabHandleName());
    handle->setFixedHeight(20);
    layout->addWidget(handle);
    auto *body = new QPushButton("Cerrar");
    body->setObjectName("tall-body");
    layout->addWidget(body);
    // Takes up the spare height, so the handle stays at the top when the frame is taller than its
    // content.
    layout->addStretch();
    return sheet;
}
} // namespace

class TestBottomSheetService : public QObject
{
    Q_OBJECT

    std::unique_ptr<OverlayWindow> _ui;
    // Works on the host inside _ui, so it is declared after it and released before it.
    std::unique_ptr<BottomSheetService> _sheets;

    QWidget *openSheet() const
    {
        return openSheet(kNotice);
    }

    // Looks for a frame by its name at any depth below the host. Hidden frames are passed over, so
    // a sheet that has closed but still exists is not taken for an open one. Gives null when none
    // is showing.
    QWidget *openSheet(int type) const
    {
        for (QWidget *frame : _ui->host->findChildren<QWidget *>(QStringLiteral("sheet-%1").arg(type)))
            if (frame->isVisible())
                return frame;
        return nullptr;
    }

private slots:
    void init()
    {
        _ui = std::make_unique<OverlayWindow>();
        _sheets = std::make_unique<BottomSheetService>(_ui->host);
        _sheets->registerCustomSheetBuilders({{kNotice, noticeSheet}, {kTall, tallSheet}});
    }

    void cleanup()
    {
        // The service goes first, while the host it was given still exists.
        _sheets.reset();
        _ui.reset();
    }

    void sheetAnswersWithItsResponseFromTheBottomEdge()
    {
        QVERIFY(_sheets->hasBuilder(kNotice));
        SheetRequest request;
        request.title = "Formulario de admisión";
        request.data = "answers";
        auto answer = start(_sheets->showCustomSheet(kNotice, request));
        QWidget *frame = openSheet();
        QVERIFY(frame);
        // Both rectangles count their last row the same way, so equal values mean that the frame
        // touches the host's lower edge.
        QCOMPARE(frame->geometry().bottom(), _ui->host->rect().bottom());
        QCOMPARE(frame->width(), _ui->host->width());
        QCOMPARE(_ui->popupEvents, QStringList{"push sheet:0"});

        QTest::mouseClick(frame->findChild<QPushButton *>("notice-close"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return answer->done; }));
        // There are two layers of optional here: the outer one is set when the task has finished,
        // the inner one only when the sheet was answered.
        QVERIFY(answer->value->has_value());
        QCOMPARE((*answer->value)->confirmed, true);
        QCOMPARE((*answer->value)->data.toString(), QString("answers"));
        QCOMPARE(_ui->popupEvents, (QStringList{"push sheet:0", "pop sheet:0"}));
    }

    void dismissalGivesNoResponse_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("barrier") << "barrier";
        QTest::newRow("escape") << "escape";
        QTest::newRow("back") << "back";
    }

    void dismissalGivesNoResponse()
    {
        QFETCH(QString, how);
        auto answer = start(_sheets->showCustomSheet(kNotice, SheetRequest{}));
        // The point (5, 5) lies in the top left corner of the scrim, away from the sheet at the
        // bottom.
        if (how == "barrier")
            QTest::mouseClick(_ui->host->findChild<QWidget *>("overlay-scrim"), Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == "escape")
            QTest::keyClick(openSheet(), Qt::Key_Escape);
        else
            QVERIFY(_ui->navigation.back());
        QVERIFY(spinUntil([&] { return answer->done; }));
        // The task does finish, but with an empty response, which is how a caller tells dismissal
        // from an answer.
        QVERIFY(!answer->value->has_value());
        QCOMPARE(_ui->navigation.popupCount(), 0);
    }

    void aSheetThatMustBeAnsweredIgnoresTheBarrier()
    {
        SheetRequest request;
        request.barrierDismissible = false;
        auto answer = start(_sheets->showCustomSheet(kNotice, request));
        QTest::mouseClick(_ui->host->findChild<QWidget *>("overlay-scrim"), Qt::LeftButton, {}, QPoint(5, 5));
        // Lets queued events run, so that a wrong dismissal would show up in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(!answer->done);
        QVERIFY(openSheet());
        // No builder is registered for 5, and the failure reaches the caller through the awaited
        // task.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 testing_support::runSync(_sheets->showCustomSheet(5, SheetRequest{})));
    }

    // The handle drags the sheet's top with the pointer, held between the
    // extent's bounds; the body does not drag, and a move after the release
    // changes nothing.
    void aSizedSheetOpensAtItsShareAndFollowsItsHandle()
    {
        SheetRequest request;
        // The values are the initial, the smallest and the largest share of the window height.
        request.extent = core::SheetExtent{0.55, 0.35, 0.85};
        auto answer = start(_sheets->showCustomSheet(kTall, request));
        QWidget *frame = openSheet(kTall);
        QVERIFY(frame);
        const int hostHeight = _ui->host->height();
        // With a host 800 pixels high, for example, the sheet opens at 440, and the 80 pixel drag
        // below makes it 520.
        QCOMPARE(frame->height(), qRound(hostHeight * 0.55));
        QCOMPARE(frame->geometry().bottom(), _ui->host->rect().bottom());
        QWidget *handle = frame->findChild<QWidget *>(core::OverlayHost::grabHandleName());
        QVERIFY(handle);

        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // Moving up is negative y, so the sheet grows by the distance moved while its bottom edge
        // stays in place.
        QTest::mouseMove(handle, grip - QPoint(0, 80));
        // The new height may arrive on a later turn of the event loop, so the comparison is
        // retried until it holds or times out.
        QTRY_COMPARE(frame->height(), qRound(hostHeight * 0.55) + 80);
        QCOMPARE(frame->geometry().bottom(), _ui->host->rect().bottom());
        // The handle moved with the sheet: positions are taken from the screen.
        QTest::mouseMove(handle, handle->rect().center() - QPoint(0, 1000));
        // The pointer went far past the limit, so the height stops at the largest share.
        QTRY_COMPARE(frame->height(), qRound(hostHeight * 0.85));
        QTest::mouseMove(handle, handle->rect().center() + QPoint(0, 2000));
        QTRY_COMPARE(frame->height(), qRound(hostHeight * 0.35));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
        // The release ended the drag, so this move must leave the height at the smallest share.
        QTest::mouseMove(handle, handle->rect().center() - QPoint(0, 100));
        QCoreApplication::processEvents();
        QCOMPARE(frame->height(), qRound(hostHeight * 0.35));

        QWidget *body = frame->findChild<QWidget *>("tall-body");
        QTest::mousePress(body, Qt::LeftButton, {}, body->rect().center());
        QTest::mouseMove(body, body->rect().center() - QPoint(0, 100));
        QTest::mouseRelease(body, Qt::LeftButton, {}, body->rect().center() - QPoint(0, 100));
        QCoreApplication::processEvents();
        QCOMPARE(frame->height(), qRound(hostHeight * 0.35));

        // The share follows a resized window.
        _ui->window->resize(600, 1000);
        // The sheet keeps its share, not its pixels: 0.35 of the new height of 1000 is 350.
        QTRY_COMPARE(frame->height(), qRound(1000 * 0.35));
        QVERIFY(_ui->navigation.back());
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(!answer->value->has_value());
    }

    void extentBoundsAreKeptInOrder_data()
    {
        QTest::addColumn<double>("initial");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("shown");
        // A bound of 0 means not given, and the initial share then stands in for it. With both
        // missing the sheet cannot move: asking for 0.9 still shows 0.6.
        QTest::newRow("no bounds: fixed") << 0.6 << 0.0 << 0.0 << 0.9 << 0.6;
        // The missing lower bound becomes the initial 0.85, so asking for 0.2 changes nothing,
        // while the row below can still grow to 0.95.
        QTest::newRow("only a max") << 0.85 << 0.0 << 0.95 << 0.2 << 0.85;
        QTest::newRow("only a max, up") << 0.85 << 0.0 << 0.95 << 0.99 << 0.95;
        // A largest share of 0.4 below the initial 0.5 is raised to 0.5, so 0.9 ends there.
        QTest::newRow("max under initial") << 0.5 << 0.3 << 0.4 << 0.9 << 0.5;
        // Shares stop at the full window: 1.4, 2.0 and 3.0 all come down to 1.0.
        QTest::newRow("above the window") << 1.4 << 0.3 << 2.0 << 3.0 << 1.0;
    }

    void extentBoundsAreKeptInOrder()
    {
        QFETCH(double, initial);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, asked);
        QFETCH(double, shown);
        core::OverlayOptions options;
        options.placement = core::OverlayPlacement::Bottom;
        options.frameName = "sized";
        options.sheetExtent = core::SheetExtent{initial, min, max};
        // Opens on the host directly, without the service, and keeps the id by which the share is
        // set and read.
        const int id = _ui->host->open(new QWidget, options);
        _ui->host->setSheetShare(id, asked);
        QCOMPARE(_ui->host->sheetShare(id), shown);
        QTRY_COMPARE(_ui->host->frame(id)->height(), qRound(_ui->host->height() * shown));
        QVERIFY(_ui->host->close(id));
        // An id that has been closed gives a share of 0 and no error.
        QCOMPARE(_ui->host->sheetShare(id), 0.0);
    }
};

QTEST_MAIN(TestBottomSheetService)
#include "test_bottom_sheet_service.moc"

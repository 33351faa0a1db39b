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
constexpr int kNotice = 0;

// A sheet like the notice sheet: its title on a "Cerrar" button that confirms.
QWidget *noticeSheet(const SheetRequest &request, SheetCompleter completer)
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    auto *close = new QPushButton("Cerrar", sheet);
    close->setObjectName("notice-close");
    QObject::connect(close, &QPushButton::clicked, sheet,
                     [completer, data = request.data] { completer(SheetResponse{true, data}); });
    layout->addWidget(close);
    return sheet;
}
} // namespace

class TestBottomSheetService : public QObject
{
    Q_OBJECT

    std::unique_ptr<OverlayWindow> _ui;
    std::unique_ptr<BottomSheetService> _sheets;

    QWidget *openSheet() const
    {
        for (QWidget *frame : _ui->host->findChildren<QWidget *>("sheet-0"))
            if (frame->isVisible())
                return frame;
        return nullptr;
    }

private slots:
    void init()
    {
        _ui = std::make_unique<OverlayWindow>();
        _sheets = std::make_unique<BottomSheetService>(_ui->host);
        _sheets->registerCustomSheetBuilders({{kNotice, noticeSheet}});
    }

    void cleanup()
    {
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
        QCOMPARE(frame->geometry().bottom(), _ui->host->rect().bottom());
        QCOMPARE(frame->width(), _ui->host->width());
        QCOMPARE(_ui->popupEvents, QStringList{"push sheet:0"});

        QTest::mouseClick(frame->findChild<QPushButton *>("notice-close"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return answer->done; }));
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
        if (how == "barrier")
            QTest::mouseClick(_ui->host->findChild<QWidget *>("overlay-scrim"), Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == "escape")
            QTest::keyClick(openSheet(), Qt::Key_Escape);
        else
            QVERIFY(_ui->navigation.back());
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(!answer->value->has_value());
        QCOMPARE(_ui->navigation.popupCount(), 0);
    }

    void aSheetThatMustBeAnsweredIgnoresTheBarrier()
    {
        SheetRequest request;
        request.barrierDismissible = false;
        auto answer = start(_sheets->showCustomSheet(kNotice, request));
        QTest::mouseClick(_ui->host->findChild<QWidget *>("overlay-scrim"), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(!answer->done);
        QVERIFY(openSheet());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 testing_support::runSync(_sheets->showCustomSheet(5, SheetRequest{})));
    }
};

QTEST_MAIN(TestBottomSheetService)
#include "test_bottom_sheet_service.moc"

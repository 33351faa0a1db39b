#include "ui/widgets/common/layout_host.h"

#include "core/focus_keeper.h"
#include "support/geometry_check.h"
#include "support/shell_window.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using testing_support::ShellWindow;

namespace {

// A layout that cannot be narrower than `minimum`, like a desktop page whose
// header holds its title and its buttons side by side.
QWidget *layoutOf(const QString &name, int minimum)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(name);
    label->setMinimumWidth(minimum);
    row->addWidget(label);
    return view;
}

// A long form in a scroll area with the date field near its end, as both
// layouts of a form have it.
QWidget *formOf(const QString &name)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("form-scroll"));
    area->setWidgetResizable(true);
    auto *body = new QWidget;
    auto *fields = new QVBoxLayout(body);
    for (int i = 0; i < 30; ++i) {
        auto *field = new QLineEdit;
        field->setObjectName(i == 26 ? QStringLiteral("campo-fecha") : QStringLiteral("campo-%1").arg(i));
        fields->addWidget(field);
        fields->addSpacing(20);
    }
    area->setWidget(body);
    column->addWidget(area);
    return view;
}

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(2);
    }
}

// The layout on screen fills the host, and the host stays within the window.
void checkFits(LayoutHost *host, QWidget *window, int width, bool desktop)
{
    QTRY_COMPARE(host->showsDesktop(), desktop);
    QWidget *shown = host->currentView();
    QVERIFY(shown);
    QCOMPARE(shown->objectName(), desktop ? QStringLiteral("desktop-view") : QStringLiteral("compact-view"));
    QCOMPARE(shown->geometry(), host->rect());
    QVERIFY2(host->mapTo(window, QPoint(host->width(), 0)).x() <= width,
             qPrintable(QStringLiteral("host ends at %1 in a window %2 wide")
                            .arg(host->mapTo(window, QPoint(host->width(), 0)).x())
                            .arg(width)));
    QVERIFY(host->minimumSizeHint().width() <= width);
    QVERIFY_GEOMETRY(window);
}

// A list that scrolls: as tall as its rows would like, content with far less.
class ScrollingList : public QWidget
{
public:
    QSize sizeHint() const override { return {300, 1000}; }
    QSize minimumSizeHint() const override { return {100, 60}; }
};

} // namespace

class TestLayoutHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::loadAll(); }

    // Across 840 px both ways, opened on either side, for each rule: the
    // layout shown follows the window, and the one hidden never holds the
    // page wider than the window.
    void followsTheWindowBothWays_data()
    {
        QTest::addColumn<bool>("shellRule");
        QTest::addColumn<int>("first");
        QTest::newRow("shell sidebar, opened wide") << true << 1280;
        QTest::newRow("shell sidebar, opened narrow") << true << 683;
        QTest::newRow("window width, opened wide") << false << 1280;
        QTest::newRow("window width, opened narrow") << false << 683;
    }

    void followsTheWindowBothWays()
    {
        QFETCH(bool, shellRule);
        QFETCH(int, first);
        const auto rule = shellRule ? LayoutHost::Rule::shellSidebar : LayoutHost::Rule::windowWidth;
        // In the shell the page area is placed by hand, so a desktop layout
        // may be wider than a narrowed window; a top-level window itself is
        // never narrower than the layout it shows.
        const int desktopMinimum = shellRule ? 760 : 600;
        auto makeHost = [rule, desktopMinimum] {
            return new LayoutHost([] { return layoutOf(QStringLiteral("compact-view"), 320); },
                                  [desktopMinimum] { return layoutOf(QStringLiteral("desktop-view"), desktopMinimum); },
                                  rule);
        };
        const int other = first >= 840 ? 683 : 1280;
        if (shellRule) {
            // In the desktop shell, which shows its sidebar from 840 px on.
            ShellWindow ui(first, 800);
            ui.navigation.setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
                LayoutHost *host = makeHost();
                host->setObjectName(path);
                return host;
            });
            ui.show(QStringLiteral("/patients-view"));
            auto *host = qobject_cast<LayoutHost *>(ui.page());
            QVERIFY(host);
            for (const int width : {first, other, first, other}) {
                ui.shell->resize(width, 800);
                settle();
                checkFits(host, ui.shell.get(), width, width >= 840);
                if (QTest::currentTestFailed())
                    return;
            }
            return;
        }
        // Outside the shell: the window's own width decides.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        LayoutHost *host = makeHost();
        layout->addWidget(host);
        window.resize(first, 800);
        window.show();
        settle();
        for (const int width : {first, other, first, other}) {
            window.resize(width, 800);
            settle();
            checkFits(host, &window, width, width >= 840);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A date picker opened from a field near the end of a form, and the
    // window narrowed (or widened) across the layouts' threshold meanwhile:
    // the new layout shows the same field, not its own top; the picker
    // closing hands the focus back to that field, not to the one hidden with
    // the other layout.
    void aPickerOverAFieldKeepsTheFieldInSightAcrossTheSwitch_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("to compact") << 1280 << 683;
        QTest::newRow("to desktop") << 683 << 1280;
    }

    void aPickerOverAFieldKeepsTheFieldInSightAcrossTheSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        core::FocusKeeper::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *host = new LayoutHost([] { return formOf(QStringLiteral("compact-view")); },
                                    [] { return formOf(QStringLiteral("desktop-view")); }, LayoutHost::Rule::windowWidth);
        layout->addWidget(host);
        window.resize(from, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        const QString before = from >= 840 ? QStringLiteral("desktop-view") : QStringLiteral("compact-view");
        const QString after = to >= 840 ? QStringLiteral("desktop-view") : QStringLiteral("compact-view");
        QWidget *shown = window.findChild<QWidget *>(before);
        QVERIFY(shown && shown->isVisible());
        auto *field = shown->findChild<QLineEdit *>(QStringLiteral("campo-fecha"));
        field->setFocus(Qt::TabFocusReason);
        shown->findChild<QScrollArea *>()->ensureWidgetVisible(field);
        settle();
        QVERIFY(field->hasFocus());
        // The picker: over the page, holding the focus.
        QLineEdit picker(&window);
        picker.setObjectName(QStringLiteral("picker"));
        picker.setGeometry(20, 20, 200, 30);
        picker.show();
        picker.setFocus(Qt::MouseFocusReason);
        settle();
        QVERIFY(picker.hasFocus());
        window.resize(to, 500);
        settle();
        QWidget *next = window.findChild<QWidget *>(after);
        QVERIFY(next && next->isVisible());
        auto *counterpart = next->findChild<QLineEdit *>(QStringLiteral("campo-fecha"));
        auto *area = next->findChild<QScrollArea *>();
        const QRect inView(counterpart->mapTo(area->viewport(), QPoint(0, 0)), counterpart->size());
        QVERIFY2(area->viewport()->rect().contains(inView),
                 qPrintable(QStringLiteral("the field at %1 in a view %2 high").arg(inView.y()).arg(area->viewport()->height())));
        // The picker keeps the focus it had.
        QVERIFY(picker.hasFocus());
        // Closing, it gives the focus back to where it was opened from: by
        // the place it remembered, or straight to the control it was opened
        // from (which Qt would focus though hidden).
        QCOMPARE(core::FocusKeeper::shownFor(field), counterpart);
        picker.hide();
        field->setFocus(Qt::OtherFocusReason);
        settle();
        QCOMPARE(QApplication::focusWidget(), counterpart);
    }

    // A page is as tall as the window, whatever its layouts would like: the
    // hidden desktop layout's wrapped text, taller than the window once
    // narrowed, and the shown compact list's natural height both give way.
    void hiddenAndNaturalHeightsGiveWay()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *host = new LayoutHost(
            [] {
                auto *view = new QWidget;
                view->setObjectName(QStringLiteral("compact-view"));
                auto *column = new QVBoxLayout(view);
                auto *title = new QLabel(QStringLiteral("Un título que se ajusta al ancho"));
                title->setWordWrap(true);
                column->addWidget(title);
                column->addWidget(new ScrollingList, 1);
                return view;
            },
            [] {
                auto *view = new QWidget;
                view->setObjectName(QStringLiteral("desktop-view"));
                auto *column = new QVBoxLayout(view);
                auto *text = new QLabel(QStringLiteral("Una nota larga que se ajusta al ancho. ").repeated(80));
                text->setWordWrap(true);
                column->addWidget(text);
                column->addStretch(1);
                return view;
            },
            LayoutHost::Rule::windowWidth);
        layout->addWidget(host);
        window.resize(1280, 400);
        window.show();
        settle();
        checkFits(host, &window, 1280, true);
        if (QTest::currentTestFailed())
            return;
        window.resize(683, 400);
        settle();
        checkFits(host, &window, 683, false);
        QVERIFY(host->desktopView()->heightForWidth(683) > 400);
    }
};

QTEST_MAIN(TestLayoutHost)
#include "test_layout_host.moc"

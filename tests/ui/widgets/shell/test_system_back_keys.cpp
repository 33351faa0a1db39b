/*
 * Checks when Esc and Alt+Left close the top page and when something else has a say first: an open
 * popup, hidden pages, a control's own back or a leave guard. Each test builds a Fixture with two
 * pages, the chooser below and the application page on top, so the current route tells the
 * outcome: the chooser means the key went back, the application page means it did not. Keys are
 * sent either straight to the text field or through the window to whichever control has the focus.
 */
#include "ui/widgets/shell/system_back_keys.h"

#include "core/navigation_service.h"
#include "services/shell/current_route_service.h"
#include "support/run_sync.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using testing_support::spinUntil;

namespace {

// A window with the page area, two pages deep, each page a text field and a
// button in a scrolling area (both take Left for themselves, whatever the
// modifiers).
struct Fixture {
    // Without guards, routes stays empty and SystemBackKeys is given a null pointer for it. Only
    // the test about unsaved changes asks for guards.
    explicit Fixture(bool withGuards = false)
    {
        // Has to be set before the first navigation below, which already needs a page. Both pages
        // use the same child names, so the lookups work on whichever is current.
        navigation.setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            auto *layout = new QVBoxLayout(page);
            auto *field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("field"));
            layout->addWidget(field);
            auto *scroll = new QScrollArea(page);
            // Created without a parent, as setWidget() hands it over to the scrolling area.
            auto *button = new QPushButton(QStringLiteral("Pausar"));
            button->setObjectName(QStringLiteral("button"));
            scroll->setWidget(button);
            layout->addWidget(scroll);
            return page;
        });
        auto *layout = new QVBoxLayout(&window);
        pages = new QStackedWidget;
        layout->addWidget(pages);
        navigation.attach(pages);
        if (withGuards) {
            // Observing starts before the first navigation, so the service sees both pages arrive.
            routes = std::make_unique<CurrentRouteService>();
            routes->observe(navigation);
        }
        keys = std::make_unique<SystemBackKeys>(navigation, pages, routes.get());
        keys->watch(&window);
        // The chooser becomes the only page, and the next call puts the application page on it,
        // which leaves exactly one step to go back.
        navigation.clearStackAndShow(QStringLiteral("/role-chooser-view"));
        testing_support::start(navigation.navigateTo(QStringLiteral("/professional-apply-view")));
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    // Looks the field up anew on each call. After going back it is the field of the page
    // underneath, which lets a test press a key twice in a row.
    QLineEdit *field() const { return navigation.currentPage()->findChild<QLineEdit *>(QStringLiteral("field")); }

    // A key as the keyboard sends it, through the window system (shortcuts
    // included), to `focused`.
    void pressThroughTheWindow(QWidget *focused, int key, Qt::KeyboardModifiers modifiers)
    {
        // Focus only takes effect in the active window, and a key sent to the window goes to the
        // focused widget. Activation therefore comes first, then the focus, then the key. The
        // window handle exists because the constructor has already shown the window.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        focused->setFocus();
        QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QLineEdit *target = field();
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // Lets queued work run, so that the route is up to date when the test reads it.
        QCoreApplication::processEvents();
    }

    // Members are destroyed from the last to the first: the key handler goes before the window,
    // the routes and the navigation it was built with. Keep keys at the end. The pages pointer
    // owns nothing, since the window's layout has made the window the parent of the stack.
    core::NavigationService navigation;
    std::unique_ptr<CurrentRouteService> routes;
    QWidget window;
    QStackedWidget *pages = nullptr;
    std::unique_ptr<SystemBackKeys> keys;
};

const QString kApply = QStringLiteral("/professional-apply-view");
const QString kChooser = QStringLiteral("/role-chooser-view");

} // namespace

class TestSystemBackKeys : public QObject
{
    Q_OBJECT

private slots:
    void backKeysCloseTheTopPage_data()
    {
        // Key and modifiers travel as plain integers and are cast back in the test. The two rows
        // that expect false use the same keys with other modifiers, so matching the key alone
        // would fail them.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("goesBack");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
        QTest::newRow("Left alone moves the cursor") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Esc") << int(Qt::Key_Escape) << int(Qt::ControlModifier) << false;
    }

    void backKeysCloseTheTopPage()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, goesBack);
        Fixture f;
        QCOMPARE(f.navigation.currentRoute(), kApply);
        f.press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.navigation.currentRoute(), goesBack ? kChooser : kApply);
    }

    // As a keyboard sends it, Alt+Left goes back wherever the focus is, even
    // on a control that takes Left for itself; the field keeps Left alone.
    void altLeftGoesBackPastControlsThatTakeArrows_data()
    {
        // Holds the object name of the child that gets the focus, as given in the page factory.
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("goesBack");
        QTest::newRow("a button in a scrolling area") << "button" << int(Qt::AltModifier) << true;
        QTest::newRow("a text field") << "field" << int(Qt::AltModifier) << true;
        QTest::newRow("Left alone") << "field" << int(Qt::NoModifier) << false;
    }

    void altLeftGoesBackPastControlsThatTakeArrows()
    {
        QFETCH(QString, focused);
        QFETCH(int, modifiers);
        QFETCH(bool, goesBack);
        Fixture f;
        f.pressThroughTheWindow(f.navigation.currentPage()->findChild<QWidget *>(focused), Qt::Key_Left,
                                Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.navigation.currentRoute(), goesBack ? kChooser : kApply);
    }

    // A control with a back of its own (a wizard's steps, an open drawer)
    // gets Alt+Left first, even from a button inside it; what it does not
    // take goes back a page.
    void aControlsOwnBackComesFirst_data()
    {
        QTest::addColumn<bool>("takes");
        QTest::newRow("it takes the key") << true;
        QTest::newRow("it lets it go") << false;
    }

    void aControlsOwnBackComesFirst()
    {
        QFETCH(bool, takes);
        Fixture f;
        QWidget *page = f.navigation.currentPage();
        int asked = 0;
        // The callback sits on the page while the key is pressed on a button inside it, so the
        // search has to climb through the parents. Returning true keeps the application page, and
        // false lets the key go on to the chooser. In both cases it must be asked exactly once.
        SystemBackKeys::setOwnBack(page, [&asked, takes] {
            ++asked;
            return takes;
        });
        f.pressThroughTheWindow(page->findChild<QWidget *>(QStringLiteral("button")), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(asked, 1);
        QCOMPARE(f.navigation.currentRoute(), takes ? kApply : kChooser);
    }

    // With a question open Alt+Left goes nowhere, and it does not move the
    // focus either (a button would pass it to its neighbour, in a question
    // the answer that ends something).
    void altLeftUnderAPopupMovesNothing()
    {
        Fixture f;
        // Only an entry in the navigation, with no dialog on screen, so the focus stays on the
        // page's button and the key really arrives there. The returned number is what popPopup()
        // needs to remove it again.
        const int popup = f.navigation.pushPopup(QStringLiteral("dialog"), [] {});
        auto *button = f.navigation.currentPage()->findChild<QWidget *>(QStringLiteral("button"));
        f.pressThroughTheWindow(button, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(f.navigation.currentRoute(), kApply);
        QCOMPARE(QApplication::focusWidget(), button);
        f.navigation.popPopup(popup);
    }

    void nothingHappensWithoutAPageUnderneath()
    {
        Fixture f;
        f.press(Qt::Key_Escape);
        QCOMPARE(f.navigation.currentRoute(), kChooser);
        // The last page stays.
        f.press(Qt::Key_Escape);
        QCOMPARE(f.navigation.pageStack(), QStringList{kChooser});
    }

    void anOpenPopupOrTheLockCoverKeepThePage()
    {
        Fixture f;
        int closed = 0;
        // The callback counts how often the popup is told to close. Esc must leave both alone: the
        // page stays and the count remains 0.
        const int popup = f.navigation.pushPopup(QStringLiteral("dialog"), [&closed] { ++closed; });
        f.press(Qt::Key_Escape);
        QCOMPARE(f.navigation.currentRoute(), kApply);
        QCOMPARE(closed, 0);
        f.navigation.popPopup(popup);

        // Under the lock's cover the pages are hidden.
        QLineEdit *field = f.field();
        field->setFocus();
        // A hidden field cannot take the key, so Esc is sent to the window itself. Showing the
        // pages again and pressing once more proves that hiding them was the only thing in the
        // way.
        f.pages->hide();
        QTest::keyClick(&f.window, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(f.navigation.currentRoute(), kApply);
        f.pages->show();
        f.press(Qt::Key_Escape);
        QCOMPARE(f.navigation.currentRoute(), kChooser);
    }

    void anEditorWithUnsavedChangesIsAskedFirst()
    {
        Fixture f(true);
        bool allow = false;
        int asked = 0;
        // The guard reads allow by reference each time it runs, so changing the variable later
        // changes the next answer without registering again.
        const auto remove = f.routes->addLeaveGuard([&allow, &asked]() -> core::Task<bool> {
            ++asked;
            co_return allow;
        });
        f.press(Qt::Key_Escape);
        // The guard is a coroutine and may run only after the key press has returned, hence the
        // wait on its counter. The first answer is no, so the page stays; the second is yes, and
        // the count reaches 2.
        QVERIFY(spinUntil([&] { return asked == 1; }));
        QCOMPARE(f.navigation.currentRoute(), kApply);
        allow = true;
        f.press(Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return f.navigation.currentRoute() == kChooser; }));
        QCOMPARE(asked, 2);
        // Takes the guard away while the variables it refers to are still alive.
        remove();
    }
};

QTEST_MAIN(TestSystemBackKeys)
#include "test_system_back_keys.moc"

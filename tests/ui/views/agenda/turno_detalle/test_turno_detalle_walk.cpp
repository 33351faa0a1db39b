// A therapist's way from an appointment of the desktop agenda to the screen
// its panel's actions open: a real window, real clicks and keys, the
// stand-in back-end over loopback.
#include "app/app_router.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_realtime_service.h"
#include "services/chat/chat_state_service.h"
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/agenda/agenda/agenda_view.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using testing_support::AgendaBackend;
using testing_support::spinUntil;

namespace {

// The co_return is what makes this a coroutine, so it can hand back a core::Task<bool> without
// building one by hand. It answers false to the realtime service when that asks for a session.
core::Task<bool> noChatSession()
{
    co_return false;
}

// Answers with an empty optional, not an empty string, so the caller sees that there is no token
// at all.
core::Task<std::optional<QString>> noChatToken()
{
    co_return std::nullopt;
}

// findChildren searches the whole subtree and also returns hidden widgets, so the first visible
// match is picked. The root itself is not searched. Null means that nothing of that name is
// showing, which the tests also use to check that a panel or an error is absent.
QWidget *visibleNamed(QWidget *root, const QString &name)
{
    for (QWidget *widget : root->findChildren<QWidget *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

void click(QWidget *widget)
{
    // The position is in the widget's own coordinates, hence rect() and not geometry(), which is
    // relative to the parent.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The desktop agenda as a page of the window, in a shell area with its
// sidebar, with the chat's services registered; the session note page is a
// plain page named after its route.
struct DeskAgenda {
    // The chat services and the page factory are put in place before the agenda route is shown at
    // the end, so the first page is already built with them.
    explicit DeskAgenda(QSize size = QSize(1280, 800)) : b(size)
    {
        // The locator is reached through a free function and is not a member, so each new
        // DeskAgenda replaces the registrations of the one before.
        core::ServiceLocator &locator = core::locator();
        // The callable answers with the therapist's id every time, the same id that the chat test
        // later looks for among the conversation's participants.
        auto *chatApi = new ChatApiService(*b.api, [] { return std::optional<QString>(QString::fromLatin1(devdemo::therapistId)); });
        locator.replace<ChatApiService>(chatApi);
        // Kept in a local because the realtime service below takes a reference to it, so it has to
        // exist first.
        auto *state = new ChatStateService(*chatApi, b.time, b.time);
        locator.replace<ChatStateService>(state);
        ChatRealtimeService::Session session;
        session.ensureSession = noChatSession;
        session.freshAccessToken = noChatToken;
        locator.replace<ChatRealtimeService>(new ChatRealtimeService(b.server.baseUrl(), session, *state, b.time));
        const AppRouter router;
        // The router is captured by value because the factory is called after this constructor has
        // returned, when a reference to the local would dangle.
        b.navigation->setPageFactory([router](const QString &path, const QVariant &arguments) -> QWidget * {
            if (path == QStringLiteral("/session-note-view")) {
                auto *page = new QWidget;
                // The test reads this name back from the stack's current widget to know that the
                // page on top is this one.
                page->setObjectName(path);
                return page;
            }
            return router.generate(path, arguments);
        });
        auto *scope = new DesktopShellScope(b.window.get());
        // The default width of 1280 gets the sidebar, and so does exactly 840, while 839 does not.
        scope->setHasSidebar(size.width() >= 840);
        auto *layout = new QVBoxLayout(scope);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the stack to this layout makes it a child of the scope, so the pages live inside
        // the shell area.
        layout->addWidget(b.stack);
        // The scope is sized by hand from the window's present size, and its layout then stretches
        // the stack over it.
        scope->setGeometry(QRect(QPoint(0, 0), b.window->size()));
        // Goes beneath its siblings in the window, so whatever the window shows over the pages is
        // not covered by the scope.
        scope->lower();
        b.show();
        // Qt gives keyboard focus only within the active window, and the chat test types into a
        // field.
        b.window->activateWindow();
        b.navigation->clearStackAndShow(QStringLiteral("/agenda-view"));
    }

    // Null when the page on top is not an AgendaView, so the tests check it before going on.
    AgendaView *agenda() const { return qobject_cast<AgendaView *>(b.stack->currentWidget()); }

    // The box of the week grid (or the card of the compact day list) whose
    // spoken label starts with `label` ("10:00, Bruno Castro").
    QWidget *boxOf(const QString &label)
    {
        QWidget *found = nullptr;
        spinUntil([&] {
            // A label with a comma, such as "10:00, Bruno Castro", has to open the spoken label.
            // One without, such as "Bruno Castro", may stand anywhere in it. The loops don't stop
            // at a match, so the last one found wins, and cards are visited after grid boxes.
            for (const QString &name : {QStringLiteral("agenda-grid-session"), QStringLiteral("agenda-row-card")})
                for (TapSurface *box : b.window->findChildren<TapSurface *>(name))
                    if (box->isVisible() && box->hasAction()
                        && (box->accessibleName().startsWith(label)
                            || (!label.contains(QLatin1Char(',')) && box->accessibleName().contains(label))))
                        found = box;
            return found != nullptr;
        });
        return found;
    }

    // An appointment of tomorrow, with its reservation: its chat is open.
    std::optional<models::StaffAppointmentRow> tomorrows()
    {
        // The result is not checked: if the wait runs out, the loop below has no rows and the
        // answer is nullopt.
        spinUntil([&] { return !b.agenda->appointmentsOn(QDate(2026, 3, 12)).isEmpty(); });
        for (const models::StaffAppointmentRow &row : b.agenda->appointmentsOn(QDate(2026, 3, 12)))
            if (!row.reservation().id().isEmpty())
                return row;
        return std::nullopt;
    }

    // Null stands for both failures, no matching box and no panel after the click.
    QWidget *openPanel(const QString &label)
    {
        QWidget *box = boxOf(label);
        if (!box)
            return nullptr;
        click(box);
        QWidget *panel = nullptr;
        // The assignment inside the condition is intended: it keeps the panel that ended the wait.
        spinUntil([&] { return (panel = visibleNamed(b.window.get(), QStringLiteral("turno-detalle-panel"))); });
        return panel;
    }

    bool panelGone()
    {
        // Both parts are needed, since a hidden panel could still be counted as an open popup by
        // the navigation.
        return !visibleNamed(b.window.get(), QStringLiteral("turno-detalle-panel")) && b.navigation->popupCount() == 0;
    }

    AgendaBackend b;
};

} // namespace

class TestTurnoDetalleWalk : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests, and Qt Test runs none of them if it fails. The comparison
    // expects loadAll to return an empty list.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // The agenda with an appointment open, at every size in both themes: the
    // panel over the desktop agenda, the appointment's page on a narrow window.
    void everySizeWithAnAppointmentOpen_data() { testing_support::addScreenRows(); }

    void everySizeWithAnAppointmentOpen()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the desk, so the pages are built under this theme and it is destroyed
        // only after them.
        testing_support::ScreenTheme theme(dark);
        DeskAgenda desk(size);
        QVERIFY(desk.agenda());
        // The name has no comma, so it matches wherever it stands in the spoken label, in the grid
        // or on a card.
        QWidget *box = desk.boxOf(QStringLiteral("Bruno Castro"));
        QVERIFY2(box, "no appointment of Bruno Castro in the agenda");
        // The week's other requests (notices, counts) land a moment after the first boxes.
        QVERIFY(spinUntil([&] { return desk.agenda()->viewModel() && !desk.agenda()->viewModel()->anyBusy(); }));
        // The outcome is left to the check on the next line, which fails the test if the geometry
        // is still unsound.
        testing_support::waitForSoundGeometry(desk.b.window.get(), 5000);
        QVERIFY_GEOMETRY(desk.b.window.get());
        QVERIFY(!testing_support::saveScreen(desk.b.window.get(), testing_support::screenName(QStringLiteral("agenda"), size, dark))
                     .isEmpty());
        click(box);
        QWidget *opened = nullptr;
        QVERIFY(spinUntil([&] {
            opened = visibleNamed(desk.b.window.get(), QStringLiteral("turno-detalle-panel"));
            return opened || desk.b.navigation->currentRoute() == QStringLiteral("/turno-detalle-view");
        }));
        // The panel slides in and the page fades in on real time.
        QTest::qWait(600);
        QVERIFY_GEOMETRY(desk.b.window.get());
        QVERIFY(!testing_support::saveScreen(desk.b.window.get(),
                                             testing_support::screenName(QStringLiteral("agenda-appointment"), size, dark))
                     .isEmpty());
    }

    void preparingTheSessionLeavesNoPanelBehind()
    {
        DeskAgenda desk;
        QVERIFY(desk.agenda());
        QWidget *panel = desk.openPanel(QStringLiteral("Bruno Castro"));
        QVERIFY2(panel, "the appointment's panel did not open");
        testing_support::PersonWalk walk(desk.b.window.get());
        QVERIFY2(walk.click(QStringLiteral("turno-detalle-prepare")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return desk.b.navigation->currentRoute() == QStringLiteral("/session-note-view"); }));
        // Waited for apart from the route, which may change before the panel has closed.
        QVERIFY(spinUntil([&] { return desk.panelGone(); }));
        QCOMPARE(desk.b.stack->currentWidget()->objectName(), QStringLiteral("/session-note-view"));
        // Back from the note, the agenda is there with no scrim over it.
        desk.b.navigation->back();
        QVERIFY(spinUntil([&] { return desk.b.navigation->currentRoute() == QStringLiteral("/agenda-view"); }));
        QVERIFY(desk.panelGone());
    }

    void writingToThePatientEndsOnASentMessage()
    {
        DeskAgenda desk;
        const std::optional<models::StaffAppointmentRow> row = desk.tomorrows();
        QVERIFY2(row, "no appointment tomorrow");
        // Gives a label such as "10:00, Bruno Castro", which boxOf matches from its start, so the
        // hour counts as well as the name.
        QWidget *panel = desk.openPanel(row->start() + QStringLiteral(", ") + row->clientName());
        QVERIFY2(panel, "the appointment's panel did not open");
        auto *message = qobject_cast<AppButton *>(visibleNamed(panel, QStringLiteral("turno-detalle-message")));
        QVERIFY(message);
        // "Bruno Castro" gives "Bruno". Trimming comes first because a leading space would make
        // the first section empty.
        const QString firstName = row->clientName().trimmed().section(QLatin1Char(' '), 0, 0);
        QCOMPARE(message->params().label, QStringLiteral("Escribirle a ") + firstName);
        testing_support::PersonWalk walk(desk.b.window.get());
        QVERIFY2(walk.click(QStringLiteral("turno-detalle-message")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return desk.b.navigation->currentRoute() == QStringLiteral("/chat-thread-view"); }));
        QVERIFY(spinUntil([&] { return desk.panelGone(); }));
        // The conversation of the appointment exists now, and the composer is ready.
        QPlainTextEdit *field = nullptr;
        // The result is kept and not verified at once, so that a screenshot can be saved before
        // the test stops.
        const bool ready = spinUntil([&] {
            // The desktop thread's composer, or the compact page's.
            QWidget *composer = visibleNamed(desk.b.window.get(), QStringLiteral("chat-composer-field"));
            if (!composer)
                composer = visibleNamed(desk.b.window.get(), QStringLiteral("chat-composer-area"));
            // Set anew on each pass, so a composer that has gone away leaves no stale pointer
            // behind.
            field = composer ? composer->findChild<QPlainTextEdit *>() : nullptr;
            return field && field->isVisible() && field->isEnabled();
        });
        if (!ready)
            testing_support::saveScreen(desk.b.window.get(), QStringLiteral("turno-detalle-walk-chat-not-ready"));
        // Checked before ready, so a failed load is reported as such and not as a composer that
        // never came.
        QVERIFY(!visibleNamed(desk.b.window.get(), QStringLiteral("chat-load-error")));
        QVERIFY(ready);
        QVERIFY2(walk.click(QStringLiteral("chat-composer")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] { return walk.focusWidget() == field; }));
        QVERIFY(walk.type(QStringLiteral("Hola, te escribo por el turno.")));
        QCOMPARE(field->toPlainText(), QStringLiteral("Hola, te escribo por el turno."));
        // The conversation of the appointment was made for the therapist.
        std::optional<DevChatConversation> made;
        // The lookup goes by the reservation's id, which is why tomorrows() passes over rows
        // without one.
        QVERIFY(spinUntil([&] { return (made = desk.b.server.chat().byReservation(row->reservation().id())).has_value(); }));
        QVERIFY(!visibleNamed(desk.b.window.get(), QStringLiteral("chat-load-error")));
        QVERIFY(desk.b.server.chat().isParticipant(made->id, QString::fromLatin1(devdemo::therapistId)));
        // Once the thread has loaded, "Enviar" sends what was typed.
        QVERIFY(spinUntil([&] { return visibleNamed(desk.b.window.get(), QStringLiteral("chat-empty")) != nullptr
                                       || !desk.b.server.requestsTo(QByteArray("/api/app/chat/") + made->id.toUtf8() + "/messages").isEmpty(); }));
        // The condition never holds, so this is a plain pause that lasts the whole timeout of 200.
        spinUntil([] { return false; }, 200);
        QVERIFY2(walk.click(QStringLiteral("chat-send")), qPrintable(walk.why()));
        QVERIFY(spinUntil([&] {
            // Looks in the back-end's own messages and not on the screen, so the text must have
            // reached the server.
            for (const DevChatMessage &m : desk.b.server.chat().messagesOf(made->id))
                if (m.text == QStringLiteral("Hola, te escribo por el turno."))
                    return true;
            return false;
        }));
        QVERIFY(!testing_support::saveScreen(desk.b.window.get(), QStringLiteral("turno-detalle-walk-chat")).isEmpty());
    }
};

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTurnoDetalleWalk)
#include "test_turno_detalle_walk.moc"

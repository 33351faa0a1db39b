// The keyboard as a therapist uses it, in the whole program against the
// stand-in: a page that opens to be written in takes the letters typed at
// once (and a space is a space, never "back"), the recording's keys work
// with a sidebar control focused, a confirmation opens on its safe answer,
// and Tab on the booking page walks it as it reads.
#include "core/focus_keeper.h"
#include "core/async.h"
#include "core/navigation_service.h"
#include "fakes/fake_device_zone.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "support/every_screen.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "time/clinic_time.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/button_look.h"
#include "ui/widgets/common/focus_ring.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTextEdit>

#include <functional>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

// The text of the field that has the focus; empty when it is no text field.
QString focusedText()
{
    QWidget *focused = QApplication::focusWidget();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(focused))
        return rich->toPlainText();
    return QString();
}

// As the page opens the caret is in `field`: typed at once, the letters land
// there, and a space pressed through the window types a space instead of
// pressing the page's back button.
// Where the caret of the focused field is, in its window; empty when the
// focus is in no multi-line field.
QRect caretInWindow()
{
    QWidget *focused = QApplication::focusWidget();
    QRect caret;
    QWidget *viewport = nullptr;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focused)) {
        caret = plain->cursorRect();
        viewport = plain->viewport();
    } else if (auto *rich = qobject_cast<QTextEdit *>(focused)) {
        caret = rich->cursorRect();
        viewport = rich->viewport();
    }
    if (!viewport)
        return QRect();
    return caret.translated(viewport->mapTo(viewport->window(), QPoint(0, 0)));
}

// Whether the person sees the caret: inside the window and inside every
// scroll area round the field, none of them scrolled past it.
bool caretInSight(QString &where)
{
    QWidget *focused = QApplication::focusWidget();
    const QRect caret = caretInWindow();
    if (!focused || caret.isEmpty())
        return true;
    where = QStringLiteral("the caret at %1,%2").arg(caret.x()).arg(caret.y());
    if (!focused->window()->rect().contains(caret.center()))
        return false;
    for (QWidget *up = focused->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            const QRect shown(area->viewport()->mapTo(area->window(), QPoint(0, 0)), area->viewport()->size());
            if (!shown.contains(caret.center())) {
                where += QStringLiteral(", outside %1 (%2,%3 %4x%5)")
                             .arg(area->objectName())
                             .arg(shown.x())
                             .arg(shown.y())
                             .arg(shown.width())
                             .arg(shown.height());
                return false;
            }
        }
    return true;
}

// The kit's ring round `control` as the person sees it: a ring widget that
// is shown and draws something (a ring with no shape draws nothing).
bool ringDrawnAround(const QWidget *control)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (QWidget *child : window->findChildren<QWidget *>(QStringLiteral("focus-ring"))) {
            auto *ring = dynamic_cast<FocusRing *>(child);
            if (!ring || ring->element() != control || !ring->isVisible())
                continue;
            QImage image(ring->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            ring->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        return true;
        }
    return false;
}

bool typesAtOnce(RunningProgram &program, PersonWalk &walk, const QString &field, QString &why)
{
    // The field on screen now (a section's editor replaces the one before).
    const auto inField = [&] {
        QWidget *shown = walk.find(field);
        QWidget *focused = QApplication::focusWidget();
        return shown && focused && (shown == focused || shown->isAncestorOf(focused));
    };
    if (!walk.waitFor(inField, QStringLiteral("the caret in ") + field)) {
        why = walk.why() + QStringLiteral("; the focus is on ") + walk.focusName() + QStringLiteral(" on ")
              + program.currentRoute();
        return false;
    }
    const QString route = program.currentRoute();
    const QString before = focusedText();
    if (!walk.type(QStringLiteral("Hola")) || !walk.key(Qt::Key_Space) || !walk.type(QStringLiteral("vos"))) {
        why = walk.why();
        return false;
    }
    QTest::qWait(200);
    if (program.currentRoute() != route) {
        why = QStringLiteral("typing left %1 for %2").arg(route, program.currentRoute());
        return false;
    }
    if (!inField() || !focusedText().contains(QStringLiteral("Hola vos"))) {
        why = QStringLiteral("the field holds \"%1\" (before: \"%2\"), the focus is on %3")
                  .arg(focusedText(), before, walk.focusName());
        return false;
    }
    // The letters land where the person sees them.
    QString where;
    if (!caretInSight(where)) {
        why = QStringLiteral("the typed text is out of sight: ") + where;
        return false;
    }
    return true;
}

// The inbox's row of a conversation that can be written in (one with a
// coming appointment; the others are read only).
QWidget *writableConversation()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (QWidget *row : window->findChildren<QWidget *>(QStringLiteral("chat-inbox-row")))
            if (row->isVisible())
                for (TextLine *title : row->findChildren<TextLine *>(QStringLiteral("chat-inbox-row-title")))
                    if (title->displayText() == QStringLiteral("Federico Rossi"))
                        return row;
    return nullptr;
}

bool reached(RunningProgram &program, PersonWalk &walk, const char *route)
{
    return walk.waitFor([&] { return program.currentRoute() == QLatin1String(route); },
                        QStringLiteral("the page ") + QLatin1String(route));
}

// The first session of the demo therapist that has a note to edit.
// A session whose note is written in SOAP (a note takes its patient's style).
std::optional<QString> sessionWithNote(RunningProgram &program)
{
    for (const DevSesion &sesion : program.server().sessions().all())
        if (sesion.nota && !sesion.esPrueba && sesion.terapeutaId == QLatin1String(devdemo::therapistId)
            && sesion.nota->value("estiloNota", 0) == 0 && sesion.nota->value("plantillaNotaId", nlohmann::ordered_json()).is_null())
            return sesion.id;
    return std::nullopt;
}

bool openNote(RunningProgram &program, PersonWalk &walk)
{
    const std::optional<QString> sesionId = sessionWithNote(program);
    if (!sesionId)
        return false;
    const SessionNoteViewArguments arguments({.sesionId = *sesionId});
    return program.open(QString::fromLatin1(Routes::sessionNoteView), QVariant::fromValue(arguments))
           && walk.waitFor([&] {
                  const QWidget *pencil = nullptr;
                  for (QWidget *window : QApplication::topLevelWidgets())
                      for (QWidget *child : window->findChildren<QWidget *>())
                          if (child->isVisible() && child->objectName().startsWith(QStringLiteral("note-edit-")))
                              pencil = child;
                  return pencil != nullptr;
              }, QStringLiteral("the note's sections"));
}

bool menuOpen(PersonWalk &walk)
{
    return walk.waitFor([] { return QApplication::activePopupWidget() != nullptr; }, QStringLiteral("the menu"));
}

QString firstPencil()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (QWidget *child : window->findChildren<QWidget *>())
            if (child->isVisible() && child->objectName().startsWith(QStringLiteral("note-edit-")))
                return child->objectName();
    return QString();
}

// The demo practice's last session of the day ends at 23:50 in the clinic's
// zone at the latest; after it Hoy rightly offers no preparation to open.
bool theDaysSessionsAreOver()
{
    const QDateTime clinic =
        QDateTime::fromMSecsSinceEpoch(testing_support::testClock().nowUtcMs(), QTimeZone("America/Montevideo"));
    return clinic.time() >= QTime(23, 50);
}

// What the demo practice's record opens `path` with, as every screen's
// picture has it; none when the page is not in that list.
std::optional<QVariant> demoArguments(RunningProgram &program, const char *path)
{
    for (const testing_support::ScreenToOpen &screen :
         testing_support::screensToOpen(program, testing_support::ScreenRecords::demoPractice))
        if (screen.path == QLatin1String(path))
            return screen.arguments;
    return std::nullopt;
}

// What Hoy's "Preparar" runs, for a chosen appointment.
core::Task<> openPrepOver(core::NavigationService *service, std::optional<models::ReservationDto> reservation)
{
    NavigatorStateExtension navigation(*service);
    co_await navigation.navigateToSessionPrepView(reservation);
}

// A preparation with all its parts: the demo patient's next appointment,
// opened over Hoy as its "Preparar" opens the day's next one, with the
// summary of the patient's last session, and no other, in its recap. Hoy's
// own next session depends on the clock (another patient, a first session,
// a last session still being transcribed), so a walk that needs the recap
// does not take it from there.
bool openAPrepWithItsRecap(RunningProgram &program, PersonWalk &walk)
{
    if (!reached(program, walk, Routes::todayView))
        return false;
    const std::optional<QVariant> found = demoArguments(program, Routes::sessionPrepView);
    if (!found || !found->canConvert<SessionPrepViewArguments>())
        return false;
    const SessionPrepViewArguments arguments = found->value<SessionPrepViewArguments>();
    if (!arguments.reservation() || !arguments.reservation()->pacienteId())
        return false;
    const QString pacienteId = *arguments.reservation()->pacienteId();
    QStringList sessions;
    qint64 lastStart = 0;
    QString lastId;
    for (const DevSesion &sesion : program.server().sessions().all()) {
        if (sesion.pacienteId != pacienteId || sesion.esPrueba)
            continue;
        sessions << sesion.id;
        const qint64 start = sesion.iniciadaMs.value_or(sesion.creadaMs);
        if (lastId.isEmpty() || start > lastStart) {
            lastStart = start;
            lastId = sesion.id;
        }
    }
    if (lastId.isEmpty())
        return false;
    // One session to go back to: the last one, summarized.
    for (const QString &id : std::as_const(sessions))
        program.server().sessions().find(id)->resumen.reset();
    program.server().sessions().find(lastId)->resumen =
        QStringLiteral("Revisamos la semana y los acuerdos de la sesión anterior.");
    core::spawn(openPrepOver(&program.navigation(), arguments.reservation()), "walk.openPrep");
    return reached(program, walk, Routes::sessionPrepView);
}

bool openGeneralNote(RunningProgram &program, PersonWalk &walk)
{
    return walk.waitFor(QStringLiteral("today-prep")) && walk.click(QStringLiteral("today-prep"))
           && reached(program, walk, Routes::sessionPrepView) && walk.waitFor(QStringLiteral("session-prep-general-note-card"))
           && walk.click(QStringLiteral("session-prep-general-note-card")) && reached(program, walk, Routes::notaGeneralView);
}

bool openSectionEditor(RunningProgram &program, PersonWalk &walk)
{
    return openNote(program, walk) && walk.click(firstPencil()) && walk.waitFor(QStringLiteral("note-section-editor"));
}

// One way into a page that takes text: from the first page after signing in
// to the moment the page opens, and the field it opens to.
struct WayIn {
    const char *name;
    QSize window;
    std::function<bool(RunningProgram &, PersonWalk &)> go;
    const char *field;
};

QList<WayIn> waysIn()
{
    return {
        {"chat from a request's Escribir", QSize(1280, 800),
         [](RunningProgram &program, PersonWalk &walk) {
             return walk.click(QStringLiteral("desktop-nav-solicitudes")) && walk.waitFor([&] {
                 auto *write = walk.find<TapSurface>(QStringLiteral("booking-write"));
                 return write && write->hasAction();
             }, QStringLiteral("a request to answer")) && walk.click(QStringLiteral("booking-write"))
                    && reached(program, walk, Routes::chatThreadView);
         },
         "chat-composer"},
        {"chat from an appointment's Escribirle a", QSize(1280, 800),
         [](RunningProgram &program, PersonWalk &walk) {
             return walk.click(QStringLiteral("desktop-nav-agenda")) && walk.waitFor(QStringLiteral("agenda-grid-session"))
                    && walk.click(QStringLiteral("agenda-grid-session"))
                    && walk.waitFor(QStringLiteral("turno-detalle-message"))
                    && walk.click(QStringLiteral("turno-detalle-message")) && reached(program, walk, Routes::chatThreadView);
         },
         "chat-composer"},
        {"chat from the inbox, desktop", QSize(1280, 800),
         [](RunningProgram &, PersonWalk &walk) {
             return walk.click(QStringLiteral("desktop-nav-chat"))
                    && walk.waitFor([] { return writableConversation() != nullptr; }, QStringLiteral("the conversation"))
                    && walk.click(writableConversation());
         },
         "chat-composer"},
        {"chat from the inbox, compact", QSize(600, 900),
         [](RunningProgram &program, PersonWalk &walk) {
             return walk.click(QStringLiteral("tab-chat"))
                    && walk.waitFor([] { return writableConversation() != nullptr; }, QStringLiteral("the conversation"))
                    && walk.click(writableConversation()) && reached(program, walk, Routes::chatThreadView);
         },
         "chat-composer"},
        {"the general note from the preparation", QSize(1280, 800), openGeneralNote, "note-editor"},
        {"a section's editor by its pencil", QSize(1280, 800), openSectionEditor, "note-section-editor"},
        {"a section's editor by Editar todo", QSize(1280, 800),
         [](RunningProgram &program, PersonWalk &walk) {
             return openNote(program, walk) && walk.click(QStringLiteral("note-more"))
                    && menuOpen(walk) && walk.key(Qt::Key_Down) && walk.key(Qt::Key_Return)
                    && walk.waitFor(QStringLiteral("note-section-editor"));
         },
         "note-section-editor"},
        {"the next section's editor by Guardar y seguir", QSize(1280, 800),
         [](RunningProgram &program, PersonWalk &walk) {
             if (!openNote(program, walk) || !walk.click(QStringLiteral("note-more"))
                 || !menuOpen(walk) || !walk.key(Qt::Key_Down) || !walk.key(Qt::Key_Return)
                 || !walk.waitFor(QStringLiteral("note-section-editor")))
                 return false;
             return walk.click(QStringLiteral("note-editor-save")) && walk.waitFor([&] {
                 auto *position = walk.find<TextLine>(QStringLiteral("note-editor-position"));
                 return position && position->displayText().startsWith(QStringLiteral("Sección 2 de"));
             }, QStringLiteral("the second section's editor"));
         },
         "note-section-editor"},
    };
}

// "Plantillas de nota" as the desktop sidebar opens it: alone on the stack.
bool openTemplatesFromTheSidebar(RunningProgram &program, PersonWalk &walk)
{
    return walk.waitFor(QStringLiteral("desktop-nav-plantillas")) && walk.click(QStringLiteral("desktop-nav-plantillas"))
           && reached(program, walk, Routes::plantillasNotaView);
}

// The record of the demo practice a route opens with (the assistant with a
// patient's conversation).
bool openWithRecord(RunningProgram &program, const char *path)
{
    const std::optional<QVariant> arguments = demoArguments(program, path);
    return arguments && program.open(QString::fromLatin1(path), *arguments);
}

// A page as a person meets it: how she gets there, what shows once its data
// is in, where Tab starts (empty: where the page put the focus) and the first
// stops Tab makes from there, as the page reads.
struct PageToWalk {
    const char *name;
    const char *account;
    std::function<bool(RunningProgram &, PersonWalk &)> open;
    QStringList loaded;
    QString from;
    QStringList stops;
};

QList<PageToWalk> pagesToWalk()
{
    return {
        {"the session's preparation", nullptr, openAPrepWithItsRecap,
         {QStringLiteral("session-prep-back"), QStringLiteral("session-prep-source-0")},
         QString(),
         {QStringLiteral("session-prep-start"), QStringLiteral("session-prep-open-patient"),
          QStringLiteral("session-prep-source-0"), QStringLiteral("session-prep-ask"),
          QStringLiteral("session-prep-general-note"), QStringLiteral("session-prep-change-style"),
          QStringLiteral("desktop-start-session")}},
        {"the note", nullptr, openNote, {QStringLiteral("note-transcript-tab"), QStringLiteral("note-vote-0")}, QString(),
         {QStringLiteral("note-regenerate"), QStringLiteral("note-more"), QStringLiteral("risk-next"),
          QStringLiteral("note-section-S"), QStringLiteral("note-edit-S"), QStringLiteral("note-section-O"),
          QStringLiteral("note-edit-O"), QStringLiteral("note-section-A"), QStringLiteral("note-edit-A"),
          QStringLiteral("note-section-P"), QStringLiteral("note-edit-P"), QStringLiteral("note-vote-0")}},
        {"the assistant with an answer", nullptr,
         [](RunningProgram &program, PersonWalk &) { return openWithRecord(program, "/ask-ai-view"); },
         {QStringLiteral("ask-ai-rich-text"), QStringLiteral("ask-ai-input")},
         QStringLiteral("ask-ai-back"),
         {QStringLiteral("ask-ai-ver-ficha"), QStringLiteral("ask-ai-rich-text/QLabel"),
          QStringLiteral("ask-ai-rich-text/QLabel"), QStringLiteral("ask-ai-rich-text/QLabel"),
          QStringLiteral("ask-ai-rich-text/QLabel"), QStringLiteral("ask-ai-source"), QStringLiteral("ask-ai-source"),
          QStringLiteral("ask-ai-source"), QStringLiteral("ask-ai-suggestion"), QStringLiteral("ask-ai-suggestion"),
          QStringLiteral("ask-ai-input"), QStringLiteral("ask-ai-send")}},
        {"the patient's home", devdemo::patientEmail,
         [](RunningProgram &program, PersonWalk &walk) {
             return reached(program, walk, "/client-home-view");
         },
         {QStringLiteral("client-home-session-row"), QStringLiteral("client-home-chat")},
         QString(),
         {QStringLiteral("client-home-escribir"), QStringLiteral("client-home-reprogramar"),
          QStringLiteral("client-home-ver-todas"), QStringLiteral("client-home-session-row"),
          QStringLiteral("client-home-agendar-otra"), QStringLiteral("client-home-chat")}},
        // The list of requests on the left, whose rows come with the data,
        // before the request it shows.
        {"the booking requests", nullptr,
         [](RunningProgram &program, PersonWalk &walk) {
             // Seen from another zone than the clinic's: the zone's notice,
             // built anew with each request, is read where it stands.
             static FakeDeviceZone madrid("Europe/Madrid");
             ClinicTime::setDeviceZone(&madrid);
             return program.open(QString::fromLatin1(Routes::bookingRequestView))
                    && reached(program, walk, Routes::bookingRequestView);
         },
         {QStringLiteral("booking-request-row"), QStringLiteral("booking-accept")},
         QString(),
         {QStringLiteral("booking-request-row"), QStringLiteral("booking-request-row"),
          QStringLiteral("booking-request-row"), QStringLiteral("booking-zone-banner"), QStringLiteral("booking-accept"),
          QStringLiteral("booking-move"),
          QStringLiteral("booking-write"), QStringLiteral("booking-reject"),
          QStringLiteral("booking-request-answers-toggle")}},
    };
}

} // namespace

class TestKeyboardWalks : public QObject
{
    Q_OBJECT

private slots:
    // A walk seen from another zone gives the device's zone back.
    void cleanup() { ClinicTime::setDeviceZone(nullptr); }

    void pagesThatTakeTextTakeItAtOnce_data()
    {
        QTest::addColumn<int>("way");
        const QList<WayIn> ways = waysIn();
        for (int i = 0; i < ways.size(); ++i)
            QTest::newRow(ways[i].name) << i;
    }

    void pagesThatTakeTextTakeItAtOnce()
    {
        QFETCH(int, way);
        const WayIn in = waysIn().at(way);
        if (QByteArray(in.field) == "note-editor" && theDaysSessionsAreOver())
            QSKIP("The demo day has no session left to prepare in its last ten minutes.");
        RunningProgram program(in.window);
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(in.go(program, walk), qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QString why;
        QVERIFY2(typesAtOnce(program, walk, QString::fromLatin1(in.field), why), qPrintable(why));
    }

    // "¿Descartar los cambios?" opens on "Seguir editando", with the ring
    // (the therapist works with the keyboard), and Enter there answers at
    // once; the text stays, and the first click on the save button saves.
    void confirmationsOpenOnTheirSafeAnswer_data()
    {
        QTest::addColumn<bool>("generalNote");
        QTest::newRow("a section's editor") << false;
        QTest::newRow("the general note") << true;
    }

    void confirmationsOpenOnTheirSafeAnswer()
    {
        QFETCH(bool, generalNote);
        if (generalNote && theDaysSessionsAreOver())
            QSKIP("The demo day has no session left to prepare in its last ten minutes.");
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(generalNote ? openGeneralNote(program, walk) : openSectionEditor(program, walk),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        const QString field = generalNote ? QStringLiteral("note-editor") : QStringLiteral("note-section-editor");
        QVERIFY2(walk.waitFor([&] { return walk.focusInside(field); }, QStringLiteral("the caret")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral(" Vuelve en dos semanas.")));
        const QString route = program.currentRoute();
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("dialog-secondary"); },
                              QStringLiteral("the focus on Seguir editando")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        auto *safe = walk.find<QPushButton>(QStringLiteral("dialog-secondary"));
        QCOMPARE(safe->text(), QStringLiteral("Seguir editando"));
        QVERIFY2(ButtonLook::showsRing(safe), "the safe answer shows no focus ring");
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QCOMPARE(program.currentRoute(), route);
        QVERIFY(walk.find(field) != nullptr);
        const QString save = generalNote ? QStringLiteral("nota-general-guardar") : QStringLiteral("note-editor-save");
        const qsizetype requests = program.server().requests().size();
        QVERIFY2(walk.click(save), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] {
            const QList<DevRequest> sent = program.server().requests();
            for (qsizetype i = requests; i < sent.size(); ++i)
                if (sent[i].method == "PUT" || sent[i].method == "POST" || sent[i].method == "PATCH")
                    return true;
            return false;
        }, QStringLiteral("the save sent by the first click")),
                 qPrintable(walk.why()));
    }

    // A page opens on its heading: a screen reader names the page, Enter
    // presses nothing, and the first Tab goes into the page, not the sidebar.
    void aPageOpensOnItsHeading_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("route");
        QTest::newRow("Hoy") << QString() << QString::fromLatin1(Routes::todayView);
        QTest::newRow("Agenda") << QStringLiteral("desktop-nav-agenda") << QString::fromLatin1(Routes::agendaView);
        QTest::newRow("Pacientes") << QStringLiteral("desktop-nav-pacientes") << QStringLiteral("/patients-view");
    }

    void aPageOpensOnItsHeading()
    {
        QFETCH(QString, section);
        QFETCH(QString, route);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        if (!section.isEmpty())
            QVERIFY2(walk.click(section), qPrintable(walk.why()));
        QVERIFY2(reached(program, walk, route.toLatin1().constData()), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] {
            QWidget *focused = walk.focusWidget();
            QAccessibleInterface *face = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            return face && face->role() == QAccessible::Heading && !face->text(QAccessible::Name).isEmpty()
                   && program.navigation().currentPage()->isAncestorOf(focused);
        }, QStringLiteral("the focus on the page's heading")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY(walk.key(Qt::Key_Space));
        QTest::qWait(200);
        QCOMPARE(program.currentRoute(), route);
        QVERIFY(walk.find(QStringLiteral("dialog-main")) == nullptr);
        QVERIFY(walk.key(Qt::Key_Tab));
        QWidget *sidebar = walk.find(QStringLiteral("desktop-sidebar"));
        QVERIFY2(!sidebar || !sidebar->isAncestorOf(walk.focusWidget()), qPrintable(walk.focusName()));
        QVERIFY2(program.navigation().currentPage()->isAncestorOf(walk.focusWidget()), qPrintable(walk.focusName()));
    }

    // The ring is for the keyboard: after Tab it shows; after a click on a
    // control the page rebuilds (the agenda's "Mes", then "Semana"), none
    // shows anywhere, although the window has used Tab before.
    void theRingShowsForTheKeyboardOnly()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-agenda")), qPrintable(walk.why()));
        QVERIFY2(reached(program, walk, Routes::agendaView), qPrintable(walk.why()));
        const auto ringShown = [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                for (QWidget *ring : window->findChildren<QWidget *>(QStringLiteral("focus-ring")))
                    if (ring->isVisible())
                        return true;
            return false;
        };
        QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(walk.waitFor(ringShown, QStringLiteral("a ring after Tab")), qPrintable(walk.focusName()));
        for (const char *segment : {"desktop-segment-2", "desktop-segment-1"}) {
            QVERIFY2(walk.click(QString::fromLatin1(segment)), qPrintable(walk.why()));
            QTest::qWait(300);
            QVERIFY2(!ringShown(), qPrintable(QStringLiteral("a ring after a click, on ") + walk.focusName()));
        }
    }

    // Every Tab stop of a conversation shows where the focus is: the inbox's
    // rows, the "Confirmo" pill, the message list (a Tab stop so the arrows
    // read back through it). A text field shows it in its
    // frame; everything else draws the kit's ring, and each is named as it
    // reads, never by its key.
    void everyStopOfAConversationShowsTheFocus()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-chat")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([] { return writableConversation() != nullptr; }, QStringLiteral("the conversation")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.click(writableConversation()), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("chat-confirm-attendance")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusInside(QStringLiteral("chat-composer")); },
                              QStringLiteral("the caret in the composer")),
                 qPrintable(walk.why()));
        QWidget *page = program.navigation().currentPage();
        QStringList reached;
        for (int i = 0; i < 30; ++i) {
            QVERIFY(walk.key(Qt::Key_Tab, Qt::ShiftModifier));
            QTest::qWait(50);
            QWidget *focused = walk.focusWidget();
            QVERIFY(focused);
            if (!page->isAncestorOf(focused))
                break;
            reached << walk.focusName();
            if (core::FocusKeeper::takesText(focused))
                continue;
            QVERIFY2(ringDrawnAround(focused), qPrintable(QStringLiteral("no ring on ") + walk.focusName()));
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(focused);
            const QString name = face ? face->text(QAccessible::Name) : QString();
            QVERIFY2(!name.isEmpty() && name != focused->objectName(),
                     qPrintable(walk.focusName() + QStringLiteral(" is named \"") + name + u'"'));
        }
        for (const char *stop : {"chat-confirm-attendance", "chat-list", "chat-inbox-row"})
            QVERIFY2(reached.contains(QString::fromLatin1(stop)), qPrintable(reached.join(QStringLiteral(", "))));
    }

    // A section's editor closed by keyboard ("Cancelar", or Esc and
    // "Descartar") hands the focus back to that section's pencil, not to the
    // risk pager above it, where Enter would turn the page.
    void aClosedEditorGivesTheFocusBackToItsPencil()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(openNote(program, walk), qPrintable(walk.why()));
        const QString pencil = firstPencil();
        QVERIFY2(walk.click(pencil), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusInside(QStringLiteral("note-section-editor")); },
                              QStringLiteral("the caret")),
                 qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral("Vuelve en dos semanas.")));
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("dialog-secondary"); },
                              QStringLiteral("the focus on Seguir editando")),
                 qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("dialog-main"));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitGone(QStringLiteral("note-section-editor")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == pencil; }, QStringLiteral("the focus on the pencil")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QTest::qWait(100);
        QCOMPARE(walk.focusName(), pencil);
    }

    // The transcript comes after the therapist opened a section's editor (a
    // slow connection): what she types meanwhile and after stays, and the
    // caret stays in the text.
    void aLateTranscriptKeepsTheSectionBeingWritten()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        const std::optional<QString> sesionId = sessionWithNote(program);
        QVERIFY(sesionId);
        program.server().faults().delay(QStringLiteral("/api/app/sesiones/%1/transcripcion").arg(*sesionId).toUtf8(), 1500, 1);
        QVERIFY2(openNote(program, walk), qPrintable(walk.why()));
        QVERIFY2(walk.click(firstPencil()), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusInside(QStringLiteral("note-section-editor")); },
                              QStringLiteral("the caret")),
                 qPrintable(walk.why()));
        QWidget *editor = walk.focusWidget();
        QVERIFY(walk.type(QStringLiteral("Hola")));
        // The transcript, held 1.5 s, comes now.
        QTest::qWait(2000);
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY(walk.type(QStringLiteral("vos")));
        QVERIFY2(walk.focusWidget() == editor, qPrintable(walk.focusName()));
        QVERIFY2(focusedText().contains(QStringLiteral("Hola vos")), qPrintable(focusedText()));
    }

    // Hoy's cards come as their data does (the requests often after the
    // chats): Tab still walks each column from top to bottom.
    void hoyIsWalkedAsItReads()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(walk.waitFor(QStringLiteral("today-requests-card")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("today-chat")), qPrintable(walk.why()));
        QWidget *page = program.navigation().currentPage();
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("desktop-page-title"); },
                              QStringLiteral("the focus on the page's heading")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QWidget *heading = walk.focusWidget();
        for (const char *column : {"today-main-column", "today-attention-column"}) {
            heading->setFocus(Qt::OtherFocusReason);
            QWidget *box = walk.find(QString::fromLatin1(column));
            QVERIFY(box);
            int lastTop = -1;
            QString lastName;
            QStringList walked;
            QWidget *first = nullptr;
            for (int i = 0; i < 60; ++i) {
                QVERIFY(walk.key(Qt::Key_Tab));
                QWidget *focused = walk.focusWidget();
                if (!focused || focused == first || !page->isAncestorOf(focused))
                    break;
                if (!first)
                    first = focused;
                if (!box->isAncestorOf(focused))
                    continue;
                const int top = focused->mapTo(box, QPoint(0, 0)).y();
                walked << walk.focusName();
                QVERIFY2(top >= lastTop, qPrintable(QStringLiteral("%1 (y %2) after %3 (y %4): %5")
                                                        .arg(walk.focusName())
                                                        .arg(top)
                                                        .arg(lastName)
                                                        .arg(lastTop)
                                                        .arg(walked.join(QStringLiteral(", ")))));
                lastTop = top;
                lastName = walk.focusName();
            }
            QVERIFY2(walked.size() >= 2, qPrintable(QString::fromLatin1(column) + QStringLiteral(": ") + walked.join(u',')));
        }
    }

    // Pages whose parts come with their data, each after the parts built
    // before (the recap after the side column, the sections after the
    // suggestions, the answer after the composer, the sessions after the
    // side column): Tab reads them from the top, the main column before the
    // side one, whatever came last.
    void tabReadsAPageAsItReads_data()
    {
        QTest::addColumn<int>("index");
        const QList<PageToWalk> pages = pagesToWalk();
        for (int i = 0; i < pages.size(); ++i)
            QTest::newRow(pages[i].name) << i;
    }

    void tabReadsAPageAsItReads()
    {
        QFETCH(int, index);
        const PageToWalk page = pagesToWalk().at(index);
        // Each list is its page at one moment of the demo practice (how many
        // later sessions the patient's home lists: in the hour after his
        // Monday session it lists that one too), so the walk sets it.
        RunningProgram program(QSize(1280, 800),
                               testing_support::montevideoTime(QDate(2026, 12, 15), QTime(11, 0)));
        QVERIFY(page.account ? program.signIn(page.account) : program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(page.open(program, walk), qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        for (const QString &part : page.loaded)
            QVERIFY2(walk.waitFor(part), qPrintable(walk.why()));
        program.waitForQuiet(150, 3000);
        QWidget *shown = program.navigation().currentPage();
        if (page.from.isEmpty()) {
            QVERIFY2(walk.waitFor([&] {
                QWidget *focused = walk.focusWidget();
                return focused && shown->isAncestorOf(focused);
            }, QStringLiteral("the focus on the page")),
                     qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        } else {
            QWidget *start = walk.find(page.from);
            QVERIFY2(start, qPrintable(page.from));
            start->setFocus(Qt::OtherFocusReason);
        }
        QStringList stops;
        for (qsizetype i = 0; i < page.stops.size(); ++i) {
            QVERIFY(walk.key(Qt::Key_Tab));
            // A person in another zone than the clinic's meets its notice
            // first, at the top of the page, as it reads.
            if (stops.isEmpty() && walk.focusName() == QStringLiteral("booking-zone-banner"))
                QVERIFY(walk.key(Qt::Key_Tab));
            stops << walk.focusName();
        }
        QVERIFY2(stops.mid(0, page.stops.size()) == page.stops, qPrintable(stops.join(QStringLiteral(", "))));
    }

    // "Regenerar" chosen by keyboard: the note being written is a page of its
    // own to the person and starts on its heading, not on "Seguir trabajando",
    // where one more Enter would leave the note.
    void aNoteBeingWrittenStartsOnItsHeading()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(openNote(program, walk), qPrintable(walk.why()));
        QWidget *regenerate = walk.find(QStringLiteral("note-regenerate"));
        QVERIFY(regenerate);
        regenerate->setFocus(Qt::TabFocusReason);
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor(QStringLiteral("note-style-use")), qPrintable(walk.why()));
        QWidget *once = walk.find(QStringLiteral("note-style-use"));
        once->setFocus(Qt::TabFocusReason);
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor(QStringLiteral("note-generation-title")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusInside(QStringLiteral("note-generation-desktop")); },
                              QStringLiteral("the focus on the note being written")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QCOMPARE(walk.focusName(), QStringLiteral("note-generation-title"));
    }

    // "Ver Mes" and "Volver a la semana" take each other's place on the
    // compact agenda: pressed by keyboard, each hands the focus to the other.
    void theAgendaModeSwitchKeepsTheFocus()
    {
        RunningProgram program(QSize(600, 900));
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY(program.open(QString::fromLatin1(Routes::agendaView)));
        QVERIFY2(walk.waitFor(QStringLiteral("agenda-month-mode")), qPrintable(walk.why()));
        for (int i = 0; i < 40 && walk.focusName() != QStringLiteral("agenda-month-mode"); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("agenda-month-mode"));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("agenda-week-mode"); },
                              QStringLiteral("the focus on Volver a la semana")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("agenda-month-mode"); },
                              QStringLiteral("the focus on Ver Mes")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        auto *pill = walk.find<TapSurface>(QStringLiteral("agenda-month-mode"));
        QVERIFY(pill && pill->showsFocusRing());
    }

    // On a narrow window the assistant's history drawer is what Escape (or
    // Alt+Left) closes first: the conversation stays, and only the next one
    // goes back to the record it was opened from.
    void escapeClosesTheAssistantsHistoryAlone_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }

    void escapeClosesTheAssistantsHistoryAlone()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        RunningProgram program(QSize(800, 800));
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY(openWithRecord(program, Routes::patientDetailView));
        QVERIFY2(walk.waitFor(QStringLiteral("patient-ask-ai")) && walk.click(QStringLiteral("patient-ask-ai")),
                 qPrintable(walk.why()));
        QVERIFY2(reached(program, walk, Routes::askAiView), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("ask-ai-open-history"))
                     && walk.click(QStringLiteral("ask-ai-open-history")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("ask-ai-history")), qPrintable(walk.why()));

        QVERIFY(walk.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        QVERIFY2(walk.waitGone(QStringLiteral("ask-ai-history")), qPrintable(walk.why()));
        // Time for a back the same key might have set off as well.
        QTest::qWait(300);
        QCOMPARE(program.currentRoute(), QString::fromLatin1(Routes::askAiView));
        QCOMPARE(program.navigation().popupCount(), 0);

        QVERIFY(walk.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        QVERIFY2(reached(program, walk, Routes::patientDetailView), qPrintable(walk.why()));
    }

    // A settings page opened from the sidebar and then narrowed is the only
    // page, with no tab bar: "Volver" and Escape still lead out, to "Más"
    // with its tabs, where the compact screens reach the settings from.
    void aSidebarPageNarrowedStillLeadsOut_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Volver") << false;
        QTest::newRow("Escape") << true;
    }

    void aSidebarPageNarrowedStillLeadsOut()
    {
        QFETCH(bool, escape);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(openTemplatesFromTheSidebar(program, walk), qPrintable(walk.why()));
        program.window()->resize(800, 800);
        QVERIFY2(walk.waitFor(QStringLiteral("plantillas-nota-compact")), qPrintable(walk.why()));
        QCOMPARE(program.navigation().pageStack().size(), 1);
        QVERIFY(!walk.find(QStringLiteral("tab-more")));

        if (escape) {
            QVERIFY(walk.key(Qt::Key_Escape));
        } else {
            const auto volver = [&]() -> QWidget * {
                QWidget *page = walk.find(QStringLiteral("plantillas-nota-compact"));
                QWidget *button = page ? page->findChild<QWidget *>(QStringLiteral("app-top-bar-leading")) : nullptr;
                return button && button->isVisible() ? button : nullptr;
            };
            QVERIFY2(walk.waitFor([&] { return volver() != nullptr; }, QStringLiteral("Volver")) && walk.click(volver()),
                     qPrintable(walk.why()));
        }
        QVERIFY2(reached(program, walk, Routes::moreView), qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QVERIFY2(walk.waitFor(QStringLiteral("tab-more")), qPrintable(walk.why()));
    }

    // The way out still asks first: an edit of a template not yet saved,
    // carried from the desktop into the narrow window, is not dropped by
    // Escape unless the therapist says "Descartar".
    void aNarrowedTemplateEditStillAsksBeforeLeaving()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(openTemplatesFromTheSidebar(program, walk), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("plantilla-editor-nombre")), qPrintable(walk.why()));
        QTest::qWait(300);
        QVERIFY2(walk.click(QStringLiteral("plantilla-editor-nombre")), qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_End));
        QVERIFY(walk.type(QStringLiteral(" sin guardar")));
        program.window()->resize(800, 800);
        QVERIFY2(walk.waitFor(QStringLiteral("plantillas-editor-en-compacto")), qPrintable(walk.why()));
        QVERIFY(walk.visibleTexts().join(u' ').contains(u"sin guardar"));

        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-secondary")), qPrintable(walk.why()));
        QTest::qWait(300);
        QCOMPARE(program.currentRoute(), QString::fromLatin1(Routes::plantillasNotaView));
        QVERIFY2(walk.waitFor(QStringLiteral("plantillas-editor-en-compacto")), qPrintable(walk.why()));

        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(reached(program, walk, Routes::moreView), qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
    }
};

QTEST_MAIN(TestKeyboardWalks)
#include "test_keyboard_walks.moc"

// Controls a therapist reaches with the keyboard alone, in the whole program
// against the stand-in: another conversation chosen beside the one she
// writes to, a message of the transcript cited from a section's editor, the
// recording's keys in a narrow window, a section's editor taking what she
// types at once, and the section she edits kept in view.
#include "core/navigation_service.h"
#include "routing/route_arguments.h"
#include "routing/routes.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "text/reference_grammar.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/focus_ring.h"
#include "ui/widgets/common/painted_list_keys.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/transcript_chat.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include <functional>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

bool reached(RunningProgram &program, PersonWalk &walk, const char *route)
{
    return walk.waitFor([&] { return program.currentRoute() == QLatin1String(route); },
                        QStringLiteral("the page ") + QLatin1String(route));
}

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

// The kit's ring round `control` as the person sees it: shown, and drawing
// something (a ring with no shape draws nothing).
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

// ---- Conversations

// The inbox rows beside the thread on the page shown now.
QList<TapSurface *> inboxRows(RunningProgram &program)
{
    QList<TapSurface *> rows;
    if (QWidget *page = program.navigation().currentPage())
        for (QWidget *row : page->findChildren<QWidget *>(QStringLiteral("chat-inbox-row")))
            if (auto *surface = qobject_cast<TapSurface *>(row); surface && row->isVisible())
                rows << surface;
    return rows;
}

bool writeFromARequest(RunningProgram &program, PersonWalk &walk)
{
    return walk.click(QStringLiteral("desktop-nav-solicitudes")) && walk.waitFor([&] {
        auto *write = walk.find<TapSurface>(QStringLiteral("booking-write"));
        return write && write->hasAction();
    }, QStringLiteral("a request to answer")) && walk.click(QStringLiteral("booking-write"))
           && reached(program, walk, Routes::chatThreadView);
}

bool writeFromAnAppointment(RunningProgram &program, PersonWalk &walk)
{
    return walk.click(QStringLiteral("desktop-nav-agenda")) && walk.waitFor(QStringLiteral("agenda-grid-session"))
           && walk.click(QStringLiteral("agenda-grid-session")) && walk.waitFor(QStringLiteral("turno-detalle-message"))
           && walk.click(QStringLiteral("turno-detalle-message")) && reached(program, walk, Routes::chatThreadView);
}

// ---- The note

std::optional<QString> sessionWithNote(RunningProgram &program)
{
    for (const DevSesion &sesion : program.server().sessions().all())
        if (sesion.nota && !sesion.esPrueba && sesion.terapeutaId == QLatin1String(devdemo::therapistId))
            return sesion.id;
    return std::nullopt;
}

// The first section's pencil, by name: the note builds its sections again
// as the rest of its data comes.
QString firstPencil()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (QWidget *child : window->findChildren<QWidget *>())
            if (child->isVisible() && child->objectName().startsWith(QStringLiteral("note-edit-")))
                return child->objectName();
    return QString();
}

bool openNote(RunningProgram &program, PersonWalk &walk)
{
    const std::optional<QString> sesionId = sessionWithNote(program);
    if (!sesionId)
        return false;
    const SessionNoteViewArguments arguments({.sesionId = *sesionId});
    return program.open(QString::fromLatin1(Routes::sessionNoteView), QVariant::fromValue(arguments))
           && walk.waitFor([] { return !firstPencil().isEmpty(); }, QStringLiteral("the note's sections"));
}

bool caretInEditor(PersonWalk &walk)
{
    return walk.waitFor([&] { return walk.focusInside(QStringLiteral("note-section-editor")); },
                        QStringLiteral("the caret in the section's editor"));
}

// How much of `widget` the person sees: its part inside every scroll area
// round it and inside the window, in the window's coordinates.
QRect seenPart(const QWidget *widget)
{
    QRect seen(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    seen &= widget->window()->rect();
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<const QScrollArea *>(up))
            seen &= QRect(area->viewport()->mapTo(area->window(), QPoint(0, 0)), area->viewport()->size());
    return seen;
}

bool wholeInSight(const QWidget *widget)
{
    return widget && widget->isVisible() && seenPart(widget).size() == widget->size();
}

// Where the focus is at the first turn of the event loop after a section's
// editor shows: what keys typed at that moment reach.
class EditorShowWatch final : public QObject
{
public:
    EditorShowWatch() { qApp->installEventFilter(this); }
    ~EditorShowWatch() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QString focusThen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (seen || event->type() != QEvent::Show || !qobject_cast<QTextEdit *>(watched))
            return false;
        for (QObject *up = watched; up; up = up->parent())
            if (up->objectName() == QLatin1String("note-section-editor")) {
                seen = true;
                QMetaObject::invokeMethod(this, [this] {
                    QWidget *focused = QApplication::focusWidget();
                    QString where = !focused ? QStringLiteral("(nothing)")
                                    : focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                                      : focused->objectName();
                    for (QWidget *w = focused; w; w = w->parentWidget())
                        if (w->objectName() == QLatin1String("note-section-editor"))
                            where = QStringLiteral("note-section-editor");
                    focusThen = where;
                }, Qt::QueuedConnection);
                break;
            }
        return false;
    }
};

// ---- The recording

bool startRecording(RunningProgram &program, PersonWalk &walk)
{
    if (!walk.click(QStringLiteral("desktop-start-session")) || !walk.waitFor(QStringLiteral("start-session-patient"))
        || !walk.click(QStringLiteral("start-session-patient")) || !walk.click(QStringLiteral("start-session-confirm")))
        return false;
    if (walk.waitFor([&] {
            return program.currentRoute() == QStringLiteral("/session-recording-view")
                   || walk.find(QStringLiteral("consent-warning-confirm")) != nullptr;
        }, QStringLiteral("the recording or the consent reminder"))
        && program.currentRoute() != QStringLiteral("/session-recording-view")) {
        if (!walk.waitFor([&] {
                auto *confirm = walk.find<AppButton>(QStringLiteral("consent-warning-confirm"));
                return confirm && !confirm->looksDisabled();
            }, QStringLiteral("the consent countdown"))
            || !walk.click(QStringLiteral("consent-warning-confirm")))
            return false;
    }
    return walk.waitFor(QStringLiteral("session-recording-desktop")) && walk.waitFor([&] {
        auto *pause = walk.find<AppButton>(QStringLiteral("recording-pause"));
        return pause && !pause->looksDisabled();
    }, QStringLiteral("a live microphone"));
}

SessionRecordingViewModel *recordingModel(RunningProgram &program)
{
    auto *view = qobject_cast<SessionRecordingView *>(program.navigation().currentPage());
    return view ? view->model() : nullptr;
}

} // namespace

class TestKeyboardOnlyWalks : public QObject
{
    Q_OBJECT

private slots:
    // The thread opened by "Escribir" on a request or "Escribirle a" on an
    // appointment has the inbox beside it: another conversation chosen there,
    // by a click or by Tab and Enter, takes the thread's place.
    void anotherConversationOpensBesideTheOneWrittenTo_data()
    {
        QTest::addColumn<bool>("fromRequest");
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Escribir, a click") << true << false;
        QTest::newRow("Escribir, Tab and Enter") << true << true;
        QTest::newRow("Escribirle a, a click") << false << false;
        QTest::newRow("Escribirle a, Tab and Enter") << false << true;
    }

    void anotherConversationOpensBesideTheOneWrittenTo()
    {
        QFETCH(bool, fromRequest);
        QFETCH(bool, byKeyboard);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(fromRequest ? writeFromARequest(program, walk) : writeFromAnAppointment(program, walk),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QVERIFY2(walk.waitFor([&] {
            const QList<TapSurface *> rows = inboxRows(program);
            return rows.size() >= 2 && std::any_of(rows.begin(), rows.end(), [](TapSurface *row) {
                       return row->property("selected").toBool();
                   });
        }, QStringLiteral("the inbox beside the thread")),
                 qPrintable(walk.why()));
        QWidget *thread = program.navigation().currentPage();
        const qsizetype depth = program.navigation().pageStack().size();

        QString chosen;
        if (byKeyboard) {
            // Back from the composer through the page to a row of another conversation.
            QVERIFY2(walk.waitFor([&] { return walk.focusInside(QStringLiteral("chat-composer")); },
                                  QStringLiteral("the caret in the composer")),
                     qPrintable(walk.why()));
            for (int i = 0; i < 40 && chosen.isEmpty(); ++i) {
                QVERIFY(walk.key(Qt::Key_Tab, Qt::ShiftModifier));
                QWidget *focused = walk.focusWidget();
                if (focused && focused->objectName() == QStringLiteral("chat-inbox-row")
                    && !focused->property("selected").toBool())
                    chosen = focused->property("conversationId").toString();
            }
            QVERIFY2(!chosen.isEmpty(), qPrintable(QStringLiteral("no other conversation reached; on ") + walk.focusName()));
            QVERIFY(walk.key(Qt::Key_Return));
        } else {
            TapSurface *other = nullptr;
            for (TapSurface *row : inboxRows(program))
                if (!row->property("selected").toBool())
                    other = row;
            QVERIFY(other);
            chosen = other->property("conversationId").toString();
            QVERIFY2(walk.click(other), qPrintable(walk.why()));
        }
        QVERIFY2(walk.waitFor([&] {
            if (program.navigation().currentPage() == thread)
                return false;
            for (TapSurface *row : inboxRows(program))
                if (row->property("conversationId").toString() == chosen)
                    return row->property("selected").toBool();
            return false;
        }, QStringLiteral("the chosen conversation in the thread's place")),
                 qPrintable(walk.why() + QStringLiteral(" on ") + program.currentRoute()));
        QCOMPARE(program.currentRoute(), QString::fromLatin1(Routes::chatThreadView));
        QCOMPARE(program.navigation().pageStack().size(), depth);
    }

    // "Citar un mensaje" by keyboard: Down from the search (or Tab) reaches
    // the results, each shows the ring as it is reached, and Enter cites it.
    void aMessageIsCitedByKeyboard_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("Down and Enter") << false;
        QTest::newRow("Tab and Enter") << true;
    }

    void aMessageIsCitedByKeyboard()
    {
        QFETCH(bool, byTab);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(openNote(program, walk), qPrintable(walk.why()));
        QVERIFY2(walk.click(firstPencil()), qPrintable(walk.why()));
        QVERIFY2(caretInEditor(walk), qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QVERIFY(walk.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(walk.type(QStringLiteral(" #")));
        QVERIFY2(walk.waitFor(QStringLiteral("transcript-quote-picker-dialog")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("quote-search"); },
                              QStringLiteral("the caret in the search")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QWidget *picker = walk.find(QStringLiteral("transcript-quote-picker-dialog"));
        auto *results = picker ? picker->findChild<TranscriptChat *>() : nullptr;
        QVERIFY(results && results->params().turnos.size() >= 2);

        QVERIFY(walk.key(byTab ? Qt::Key_Tab : Qt::Key_Down));
        QVERIFY2(walk.focusWidget() == results, qPrintable(QStringLiteral("the focus is on ") + walk.focusName()));
        QCOMPARE(results->keyboard()->current(), 0);
        QVERIFY2(ringDrawnAround(results), "no ring round the first result");
        QVERIFY(walk.key(Qt::Key_Down));
        QCOMPARE(results->keyboard()->current(), 1);
        QVERIFY2(ringDrawnAround(results), "no ring round the second result");
        const int orden = results->params().turnos.at(1).orden();

        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitGone(QStringLiteral("transcript-quote-picker-dialog")), qPrintable(walk.why()));
        QVERIFY2(caretInEditor(walk), qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QVERIFY2(focusedText().contains(ui::citaDeOrden(orden)),
                 qPrintable(QStringLiteral("the section holds \"%1\"").arg(focusedText())));
    }

    // The transcript beside the desktop note, as a person meets it: from
    // "Buscar en la transcripción" (or the "Transcripción" tab), Tab reaches
    // the transcript with the turn reached in sight and the ring round it,
    // not the page run down to its end; Down goes to the next turn, still in
    // sight; Enter opens the copy dialog, which names the turn it copies.
    void aTranscriptTurnOpensByKeyboard_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("from the search") << QStringLiteral("transcript-search");
        QTest::newRow("from the tab") << QStringLiteral("note-transcript-tab");
    }

    void aTranscriptTurnOpensByKeyboard()
    {
        QFETCH(QString, start);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(openNote(program, walk), qPrintable(walk.why()));
        // The transcript has come: its search field shows.
        QVERIFY2(walk.waitFor(QStringLiteral("transcript-search")), qPrintable(walk.why()));
        QVERIFY2(walk.click(start), qPrintable(walk.why()));
        QStringList stops;
        TranscriptChat *chat = nullptr;
        for (int i = 0; i < 40 && !chat; ++i) {
            QVERIFY(walk.key(Qt::Key_Tab));
            stops << walk.focusName();
            chat = qobject_cast<TranscriptChat *>(walk.focusWidget());
        }
        QVERIFY2(chat, qPrintable(QStringLiteral("Tab never reached the transcript: ") + stops.join(u',')));
        QWidget *panel = walk.find(QStringLiteral("note-transcript"));
        QVERIFY2(panel && panel->isAncestorOf(chat), "the focus is on a transcript that is not the note's");
        QVERIFY(chat->params().turnos.size() >= 2);

        for (const bool next : {false, true}) {
            const QString which = next ? QStringLiteral("the next turn") : QStringLiteral("the turn reached");
            if (next) {
                const int before = chat->keyboard()->current();
                QVERIFY(walk.key(Qt::Key_Down));
                QCOMPARE(chat->keyboard()->current(), before + 1);
            }
            const int current = chat->keyboard()->current();
            QVERIFY2(current >= 0, qPrintable(which + QStringLiteral(": no turn")));
            const std::optional<QRect> box = chat->turnRect(chat->params().turnos.at(current).orden());
            QVERIFY(box);
            const QRect inWindow(chat->mapTo(chat->window(), box->topLeft()), box->size());
            QVERIFY2(seenPart(chat).contains(inWindow),
                     qPrintable(which + QStringLiteral(" is out of sight: %1,%2 %3x%4 of what shows %5,%6 %7x%8")
                                            .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width())
                                            .arg(inWindow.height()).arg(seenPart(chat).x()).arg(seenPart(chat).y())
                                            .arg(seenPart(chat).width()).arg(seenPart(chat).height())));
            QVERIFY2(ringDrawnAround(chat), qPrintable(QStringLiteral("no ring round ") + which));
        }

        const models::TurnoDto turno = chat->params().turnos.at(chat->keyboard()->current());
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor(QStringLiteral("transcript-copy-dialog")), qPrintable(walk.why()));
        // The dialog says which turn it copies.
        QVERIFY2(walk.shows(QStringLiteral("[ %1 ]").arg(turno.orden())), qPrintable(walk.describe()));
        QVERIFY2(walk.shows(turno.texto().simplified().left(12)), qPrintable(walk.describe()));
    }

    // A narrowed window during a recording: the focus is never left on a
    // control whose key ends or throws the recording away, Space pauses and
    // Ctrl+Enter finishes, and neither asks whether to discard it.
    void theRecordingKeysWorkInANarrowWindow()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(startRecording(program, walk), qPrintable(walk.why()));
        SessionRecordingViewModel *model = recordingModel(program);
        QVERIFY(model);
        program.window()->resize(420, 800);
        QVERIFY2(walk.waitFor(QStringLiteral("session-recording-compact")), qPrintable(walk.why()));
        QTest::qWait(200);
        for (const char *control : {"recording-minimize", "recording-finish", "recording-pause"})
            QVERIFY2(walk.focusName() != QLatin1String(control), qPrintable(QStringLiteral("the focus is on ") + walk.focusName()));
        QVERIFY2(program.navigation().currentPage()->isAncestorOf(walk.focusWidget()),
                 qPrintable(QStringLiteral("the focus is on ") + walk.focusName()));

        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return model->isPaused(); }, QStringLiteral("the pause")),
                 qPrintable(walk.why() + QStringLiteral(" focus: ") + walk.focusName() + QStringLiteral("; ") + walk.describe()));
        QCOMPARE(program.navigation().popupCount(), 0);
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return !model->isPaused(); }, QStringLiteral("the resume")),
                 qPrintable(walk.why() + QStringLiteral(" focus: ") + walk.focusName()));
        // Under a second of audio asks as for none: the session has at least that.
        QVERIFY2(walk.waitFor([&] { return model->elapsedMs() >= SessionRecordingViewModel::kMinTranscribableMs; },
                              QStringLiteral("a second of audio")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return model->canFinish(); }, QStringLiteral("a recording that can finish")),
                 qPrintable(walk.why()));
        QVERIFY(walk.key(Qt::Key_Return, Qt::ControlModifier));
        QVERIFY2(walk.waitFor([&] { return model->isFinishing() || program.currentRoute() != Routes::sessionRecordingView; },
                              QStringLiteral("the recording finishing")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.describe()));
        QVERIFY(!walk.shows(QStringLiteral("se va a descartar")));
    }

    // A section's editor has the caret the moment it shows: what the
    // therapist types at once goes into the section, never to the note's
    // vote button under the pencil she pressed.
    void aSectionsEditorTakesTheFirstKeys_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(600, 900);
    }

    void aSectionsEditorTakesTheFirstKeys()
    {
        QFETCH(QSize, window);
        RunningProgram program(window);
        QVERIFY(program.signIn());
        PersonWalk opening(program.window(), 15'000);
        QVERIFY2(openNote(program, opening), qPrintable(opening.why()));
        program.waitForQuiet(150, 3000);
        // The offscreen platform lets the narrow note's window lose its
        // activation (no window system gives it back): the person's window
        // is the active one again.
        PersonWalk walk(program.window(), 15'000);
        EditorShowWatch shows;
        QStringList focusSteps;
        QObject watch;
        QObject::connect(qApp, &QApplication::focusChanged, &watch, [&](QWidget *, QWidget *now) {
            focusSteps << (now ? now->objectName() : QStringLiteral("(none)"));
        });
        QVERIFY2(walk.click(firstPencil()), qPrintable(walk.why()));
        // Typed at once: the letters go wherever the focus is between the
        // events of the moment, as a person's do.
        QVERIFY2(walk.type(QStringLiteral("Hola")), qPrintable(QStringLiteral("the focus went ")
                                                               + focusSteps.join(QStringLiteral(", ")) + QStringLiteral(": ") + walk.why()));
        QVERIFY2(caretInEditor(walk), qPrintable(focusSteps.join(QStringLiteral(", ")) + QStringLiteral(": ") + walk.why()));
        QVERIFY2(focusedText().contains(QStringLiteral("Hola")), qPrintable(focusedText()));
        QVERIFY(shows.seen);
        QVERIFY2(walk.waitFor([&] { return !shows.focusThen.isEmpty(); }), qPrintable(walk.why()));
        QCOMPARE(shows.focusThen, QStringLiteral("note-section-editor"));
    }

    // The section being edited stays in view: on the desktop its editor opens
    // with its heading and toolbar in the window; in a narrow window
    // "Cancelar" goes back to the note at that section, not at its end.
    void theSectionBeingEditedStaysInView()
    {
        QFETCH(QSize, window);
        RunningProgram program(window);
        QVERIFY(program.signIn());
        PersonWalk opening(program.window(), 15'000);
        QVERIFY2(openNote(program, opening), qPrintable(opening.why()));
        program.waitForQuiet(150, 3000);
        // As above: the window active again after the narrow note opened.
        PersonWalk walk(program.window(), 15'000);
        const QString pencilName = firstPencil();
        QVERIFY2(walk.click(pencilName), qPrintable(walk.why()));
        QVERIFY2(caretInEditor(walk), qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        QTest::qWait(300);
        if (window.width() >= 840) {
            const QString section = pencilName.mid(QStringLiteral("note-edit-").size());
            QWidget *card = walk.find(QStringLiteral("note-section-editing-") + section);
            QVERIFY(card);
            for (const char *part : {"note-section-caption", "note-toolbar"}) {
                QWidget *seen = card->findChild<QWidget *>(QString::fromLatin1(part));
                QVERIFY2(wholeInSight(seen), qPrintable(QString::fromLatin1(part) + QStringLiteral(" is out of sight")));
            }
            return;
        }
        // Something written, then given up: "Cancelar" (and "Descartar"
        // when it asks).
        QVERIFY(walk.type(QStringLiteral(" Vuelve en dos semanas.")));
        QVERIFY2(walk.click(QStringLiteral("note-editor-cancel")), qPrintable(walk.why()));
        QTest::qWait(300);
        if (walk.find(QStringLiteral("dialog-main")))
            QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] {
            QWidget *back = walk.find(pencilName);
            return back && back->isVisible();
        }, QStringLiteral("the note again")),
                 qPrintable(walk.why()));
        QTest::qWait(300);
        QVERIFY2(wholeInSight(walk.find(pencilName)), qPrintable(pencilName + QStringLiteral(" is out of sight")));
        // The focus is back on the section's pencil, where Space opens it
        // again, not on a control further down the note.
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == pencilName; }, QStringLiteral("the focus on the pencil")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
    }

    void theSectionBeingEditedStaysInView_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(420, 800);
    }
};

QTEST_MAIN(TestKeyboardOnlyWalks)
#include "test_keyboard_only_walks.moc"

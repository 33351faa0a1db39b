#include "core/navigation_service.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/assistant/ask_ai/chat_rich_text.h"
#include "ui/views/recording/session_recording/session_recording_view.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/notes/note_text_view.h"
#include "ui/widgets/notes/transcript_chat.h"

#include "support/every_screen.h"
#include "support/log_capture.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

using testing_support::PersonWalk;
using testing_support::RunningProgram;
using testing_support::ScreenRecords;
using testing_support::ScreenToOpen;

namespace {

bool isShown(const QWidget *widget)
{
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

// Whether a person can reach the control: by Tab, by a click that gives it
// the focus, or by a click that acts.
bool takesFocusOrClicks(const QWidget *widget)
{
    if (!isShown(widget) || !widget->isEnabled())
        return false;
    if (auto *surface = qobject_cast<const TapSurface *>(widget))
        return surface->hasAction();
    if (qobject_cast<const QAbstractButton *>(widget))
        return true;
    return widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy();
}

// Where the control sits, with its class: the place alone may be its parent's.
QString pathOf(const QWidget *widget)
{
    int status = 0;
    char *type = abi::__cxa_demangle(typeid(*widget).name(), nullptr, nullptr, &status);
    const QString className = status == 0 && type ? QString::fromLatin1(type)
                                                  : QString::fromLatin1(widget->metaObject()->className());
    std::free(type);
    return testing_support::placeOf(widget) + QStringLiteral(" (") + className + QLatin1Char(')');
}

// Why a screen reader would not read the control in words; empty when it would.
QString fault(const QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
    const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
    static const QRegularExpression rawDate(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    static const QRegularExpression key(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)+$"));
    if (name.isEmpty())
        return QStringLiteral("no name");
    if (name == widget->objectName() || key.match(name).hasMatch())
        return QStringLiteral("named by its key \"%1\"").arg(name);
    if (rawDate.match(name).hasMatch())
        return QStringLiteral("a raw date \"%1\"").arg(name);
    // A day of a calendar read as "12" or "12, hoy": a number, not a day.
    static const QRegularExpression bareNumber(QStringLiteral("^\\d+(,|$)"));
    if (bareNumber.match(name).hasMatch())
        return QStringLiteral("a bare number \"%1\"").arg(name);
    // A name read twice over ("Procesar inmediato, Procesar inmediato"), or
    // with a drawn arrow or an icon glyph in it.
    const QStringList parts = name.split(QStringLiteral(", "));
    if (parts.size() != QSet<QString>(parts.cbegin(), parts.cend()).size())
        return QStringLiteral("a name that repeats itself \"%1\"").arg(name);
    for (const QString &part : parts)
        if (std::none_of(part.cbegin(), part.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            return QStringLiteral("a piece without words in \"%1\"").arg(name);
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_PrivateUse; }))
        return QStringLiteral("an icon glyph in \"%1\"").arg(name);
    return {};
}

// ---- What a widget draws ------------------------------------------------------------------

// Keeps the text items a widget paints, with whether they are in the icon face.
class DrawnTextEngine final : public QPaintEngine
{
public:
    struct Item {
        QString text; // empty for glyphs drawn without their characters
        bool icon = false;
    };

    DrawnTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    // Shapes are not what this looks at (the defaults call one another).
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        const QString text = item.text();
        const bool privateUse = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.category() == QChar::Other_PrivateUse || c.isSpace();
        });
        items.append({text, privateUse || item.font().family() == AppFonts::iconFamily()});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<Item> items;
};

class DrawnTextDevice final : public QPaintDevice
{
public:
    explicit DrawnTextDevice(QSize size) : _size(size) {}
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable DrawnTextEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            return _size.width() * 254 / 960;
        case PdmHeightMM:
            return _size.height() * 254 / 960;
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize _size;
};

// The texts `widget` paints itself (its children apart) where it shows, in
// words: icon glyphs left out. `drawsText` tells whether it drew any word,
// also as glyphs without their characters.
QStringList drawnTexts(QWidget *widget, bool &drawsText)
{
    DrawnTextDevice device(widget->size());
    widget->render(&device, QPoint(), widget->visibleRegion(), QWidget::RenderFlags());
    QStringList texts;
    drawsText = false;
    for (const DrawnTextEngine::Item &item : std::as_const(device.engine.items)) {
        if (item.icon)
            continue;
        const QString text = item.text.simplified();
        if (!item.text.isEmpty() && text.isEmpty())
            continue; // blanks
        drawsText = true;
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// Everything a screen reader gets from `accessible`: name, description,
// value, its text, and the names of its parts that are no widgets of their own.
QString exposedText(QAccessibleInterface *accessible)
{
    if (!accessible)
        return {};
    QStringList texts{accessible->text(QAccessible::Name), accessible->text(QAccessible::Description),
                      accessible->text(QAccessible::Value)};
    if (QAccessibleTextInterface *text = accessible->textInterface())
        texts << text->text(0, text->characterCount());
    const int children = accessible->childCount();
    for (int i = 0; i < children; ++i)
        if (QAccessibleInterface *child = accessible->child(i); child && !child->object())
            texts << child->text(QAccessible::Name);
    return texts.join(QLatin1Char(' ')).simplified();
}

// Why a screen reader cannot read what `widget` draws; empty when it can.
QString unreadText(QWidget *widget)
{
    bool drawsText = false;
    const QStringList drawn = drawnTexts(widget, drawsText);
    if (!drawsText)
        return {};
    QWidget *reader = widget;
    // A scroll area's viewport draws what the area reads out.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget()); area && area->viewport() == widget)
        reader = area;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(reader);
    // Drawn for the eye only, and said so.
    if (accessible && accessible->state().invisible)
        return {};
    if (!exposedText(accessible).isEmpty())
        return {};
    // A control speaks for what is drawn inside it.
    for (QWidget *up = reader->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (takesFocusOrClicks(up))
            return exposedText(QAccessible::queryAccessibleInterface(up)).isEmpty()
                       ? QStringLiteral("draws \"%1\"; neither it nor its control reads out").arg(drawn.join(u' '))
                       : QString();
    return QStringLiteral("draws \"%1\" and a screen reader gets no text").arg(drawn.join(u' '));
}

// ---- Looking at a whole screen --------------------------------------------------------------

struct Faults {
    QStringList lines;
    QSet<QString> told;
    int checked = 0;

    void add(const QString &where, const QWidget *widget, const QString &problem)
    {
        const QString line = pathOf(widget) + QStringLiteral(": ") + problem;
        // The shell's controls are on every screen: told once.
        if (!told.contains(line)) {
            told.insert(line);
            lines << where + QStringLiteral("  ") + line;
        }
    }
};

// Every control of the shown screen named in words, whatever has the focus
// named, and every drawn text readable.
void lookAtScreen(QMainWindow *window, const QString &where, Faults &faults)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!isShown(widget))
            continue;
        if (takesFocusOrClicks(widget)) {
            ++faults.checked;
            if (const QString problem = fault(widget); !problem.isEmpty())
                faults.add(where, widget, problem);
        }
        if (const QString problem = unreadText(widget); !problem.isEmpty())
            faults.add(where, widget, problem);
    }
    // Where a screen starts: a reader announces the focused widget, also a
    // container that takes the focus under the controls that cover it.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused->window() == window && focused->focusPolicy() != Qt::NoFocus
        && !takesFocusOrClicks(focused))
        if (const QString problem = fault(focused); !problem.isEmpty())
            faults.add(where, focused, QStringLiteral("has the focus and ") + problem);
}

bool failsOn(const QStringList &lines, const testing_support::LogCapture &log)
{
    QStringList all = lines;
    // Text fields that have nothing to be named by say so when they show.
    for (const QString &line : log.lines())
        if (line.startsWith(QStringLiteral("A text field without a label")))
            all << line;
    std::fprintf(stderr, "%s\n", qPrintable(all.join(QLatin1Char('\n'))));
    return !all.isEmpty();
}

std::optional<ScreenToOpen> screenOf(RunningProgram &program, const QString &path)
{
    for (const ScreenToOpen &route : testing_support::screensToOpen(program, ScreenRecords::demoPractice))
        if (route.path == path)
            return route;
    return std::nullopt;
}

// Opens `path` with its record of the demo practice and waits until
// `shown` is on screen and the data is in; false when it did not get there.
bool openWithRecord(RunningProgram &program, PersonWalk &walk, const QString &path, const QString &shown)
{
    const std::optional<ScreenToOpen> screen = screenOf(program, path);
    if (!screen || !program.open(screen->path, screen->arguments) || !walk.waitFor(shown))
        return false;
    program.waitForQuiet(150, 3000);
    return true;
}

// The routes of a patient's own account.
const QStringList kPatientRoutes{
    QStringLiteral("/client-home-view"),        QStringLiteral("/client-sessions-view"),
    QStringLiteral("/client-chat-view"),        QStringLiteral("/client-pending-intake-view"),
    QStringLiteral("/intake-welcome-view"),     QStringLiteral("/intake-form-view"),
    QStringLiteral("/intake-schedule-view"),    QStringLiteral("/intake-sent-view"),
    QStringLiteral("/waiting-therapist-view"),
};

// The drawn text of a note's text as a reader should get it: the words,
// photos and icon glyphs apart, a line break where a line breaks.
QString wordsOf(const NoteTextView *view)
{
    QString words = view->shownText();
    words.remove(QChar::ObjectReplacementCharacter);
    words.removeIf([](QChar c) { return c.category() == QChar::Other_PrivateUse; });
    words.replace(QChar::LineSeparator, QLatin1Char('\n'));
    words.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return words;
}

QString textOf(QAccessibleInterface *accessible)
{
    QAccessibleTextInterface *text = accessible ? accessible->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QString();
}

bool inLoadingSample(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const AppSkeleton *>(up))
            return true;
    return false;
}

// The passage of an answer the focus is on: its line and the text of its
// link; none when the focus is elsewhere.
QLabel *focusedPassage()
{
    auto *label = qobject_cast<QLabel *>(QApplication::focusWidget());
    if (!label || !qobject_cast<ai::ChatRichText *>(label->parentWidget()) || label->selectedText().isEmpty())
        return nullptr;
    return label;
}

} // namespace

// Every control of every screen that takes the focus or a click can be read
// by a screen reader in Spanish words, and so can every text a screen draws:
// opened with the demo practice's records, signed in as the demo therapist
// and as the demo patient.
class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void everyControlOfEveryScreenHasAName_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("compact") << QSize(600, 800);
    }

    void everyControlOfEveryScreenHasAName()
    {
        QFETCH(QSize, size);
        testing_support::LogCapture log;
        RunningProgram program(size);
        QVERIFY(program.signIn());
        Faults faults;
        QStringList opened;
        for (const ScreenToOpen &route : testing_support::screensToOpen(program, ScreenRecords::demoPractice)) {
            if (kPatientRoutes.contains(route.path))
                continue;
            QVERIFY2(program.open(route.path, route.arguments), qPrintable(route.path));
            // The screen's data arrives.
            program.waitForQuiet(150, 3000);
            lookAtScreen(program.window(), route.path, faults);
            opened << route.path;
        }
        // The screens of one record are among them.
        for (const char *withRecord : {"/session-note-view", "/session-prep-view", "/patient-detail-view",
                                       "/ask-ai-view"})
            QVERIFY2(opened.contains(QLatin1String(withRecord)), withRecord);
        std::fprintf(stderr, "%d controls checked on %lld screens\n", faults.checked, qlonglong(opened.size()));
        QVERIFY(!failsOn(faults.lines, log));
    }

    void everyScreenOfAPatientHasNames_data() { everyControlOfEveryScreenHasAName_data(); }

    void everyScreenOfAPatientHasNames()
    {
        QFETCH(QSize, size);
        testing_support::LogCapture log;
        RunningProgram program(size);
        QVERIFY(program.signIn(devdemo::patientEmail));
        program.waitForQuiet(150, 3000);
        Faults faults;
        // Where the patient lands, as she lands there.
        lookAtScreen(program.window(), program.currentRoute(), faults);
        int opened = 0;
        for (const ScreenToOpen &route : testing_support::screensToOpen(program)) {
            if (!kPatientRoutes.contains(route.path))
                continue;
            QVERIFY2(program.open(route.path, route.arguments), qPrintable(route.path));
            program.waitForQuiet(150, 3000);
            lookAtScreen(program.window(), route.path, faults);
            ++opened;
        }
        QVERIFY(opened >= 4);
        QVERIFY(!failsOn(faults.lines, log));
    }

    void theRecordingScreenHasNames_data() { everyControlOfEveryScreenHasAName_data(); }

    // The recording page, reached as a therapist reaches it (it starts the
    // microphone: the tests' private sound server).
    void theRecordingScreenHasNames()
    {
        QFETCH(QSize, size);
        testing_support::LogCapture log;
        RunningProgram program(size);
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(openWithRecord(program, walk, QStringLiteral("/session-prep-view"), QStringLiteral("session-prep-start")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("session-prep-start")), qPrintable(walk.why()));
        // A patient without consent on record gets the reminder first.
        QVERIFY2(walk.waitFor([&] {
            return program.currentRoute() == QStringLiteral("/session-recording-view")
                   || walk.find(QStringLiteral("consent-warning-confirm")) != nullptr;
        }, QStringLiteral("the recording or the consent reminder")),
                 qPrintable(walk.why()));
        if (program.currentRoute() != QStringLiteral("/session-recording-view")) {
            QVERIFY2(walk.waitFor([&] {
                auto *confirm = walk.find<AppButton>(QStringLiteral("consent-warning-confirm"));
                return confirm && !confirm->looksDisabled();
            }, QStringLiteral("the consent countdown")),
                     qPrintable(walk.why()));
            QVERIFY2(walk.click(QStringLiteral("consent-warning-confirm")), qPrintable(walk.why()));
        }
        QVERIFY2(walk.waitFor([&] {
            auto *view = qobject_cast<SessionRecordingView *>(program.navigation().currentPage());
            return view && view->model()->isCapturing();
        }, QStringLiteral("a live microphone")),
                 qPrintable(walk.why()));
        Faults faults;
        lookAtScreen(program.window(), program.currentRoute(), faults);
        QVERIFY(faults.checked > 0);
        QVERIFY(!failsOn(faults.lines, log));
    }

    // The search palette (Ctrl+K) opens over any page: its field and the
    // patients it finds are named, while it searches and once it found.
    void theSearchPaletteHasNames()
    {
        testing_support::LogCapture log;
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 10'000);
        program.waitForQuiet(150, 3000);
        QVERIFY(walk.key(Qt::Key_K, Qt::ControlModifier));
        QVERIFY2(walk.waitFor(QStringLiteral("search-palette-field")), qPrintable(walk.why()));
        Faults faults;
        lookAtScreen(program.window(), QStringLiteral("search palette"), faults);
        QVERIFY2(walk.focusName() == QStringLiteral("search-palette-field"), qPrintable(walk.focusName()));
        QVERIFY(walk.type(QStringLiteral("Va")));
        program.waitForQuiet(150, 3000);
        lookAtScreen(program.window(), QStringLiteral("search palette with results"), faults);
        QVERIFY(faults.checked > 2);
        QVERIFY(!failsOn(faults.lines, log));
    }

    void aScreenReaderReadsTheNote_data() { everyControlOfEveryScreenHasAName_data(); }

    // The note a therapist reviews, read through the accessibility interface:
    // every drawn text of the note and every turn of the transcript.
    void aScreenReaderReadsTheNote()
    {
        QFETCH(QSize, size);
        RunningProgram program(size);
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 10'000);
        QVERIFY2(openWithRecord(program, walk, QStringLiteral("/session-note-view"), QStringLiteral("note-section-body")),
                 qPrintable(walk.why()));
        // The note's own sections, not the loading sample's, on screen (a slow
        // machine shows the sample a while longer).
        QVERIFY2(walk.waitFor([&] {
            for (NoteTextView *text : program.window()->findChildren<NoteTextView *>(QStringLiteral("note-section-body")))
                if (text->isVisible() && !inLoadingSample(text))
                    return true;
            return false;
        }, QStringLiteral("the note's sections")),
                 qPrintable(walk.why()));

        QSet<QString> kinds;
        int bodies = 0;
        for (NoteTextView *text : program.window()->findChildren<NoteTextView *>()) {
            if (!text->isVisible() || inLoadingSample(text))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(text);
            QVERIFY2(accessible && accessible->textInterface(), qPrintable(pathOf(text)));
            const QString words = wordsOf(text);
            QVERIFY2(!words.trimmed().isEmpty(), qPrintable(pathOf(text)));
            QCOMPARE(textOf(accessible), words);
            QCOMPARE(accessible->text(QAccessible::Name).isEmpty(), false);
            QCOMPARE(accessible->textInterface()->characterCount(), int(words.size()));
            kinds.insert(text->objectName());
            ++bodies;
        }
        QVERIFY2(kinds.contains(QStringLiteral("note-section-body")), qPrintable(QStringList(kinds.values()).join(u' ')));
        QVERIFY(bodies >= 2);

        if (walk.find(QStringLiteral("note-transcript-tab")))
            QVERIFY2(walk.click(QStringLiteral("note-transcript-tab")), qPrintable(walk.why()));
        TranscriptChat *chat = nullptr;
        QVERIFY2(walk.waitFor([&] {
            for (TranscriptChat *candidate : program.window()->findChildren<TranscriptChat *>())
                if (isShown(candidate) && !inLoadingSample(candidate) && !candidate->params().turnos.isEmpty())
                    chat = candidate;
            return chat != nullptr;
        }, QStringLiteral("the transcript")),
                 qPrintable(walk.why()));
        QAccessibleInterface *transcript = QAccessible::queryAccessibleInterface(chat);
        QVERIFY(transcript);
        const QList<models::TurnoDto> turnos = chat->params().turnos;
        QList<QAccessibleInterface *> turns;
        for (int i = 0; i < transcript->childCount(); ++i)
            if (QAccessibleInterface *child = transcript->child(i); child && !child->object())
                turns.append(child);
        QCOMPARE(turns.size(), turnos.size());
        const QHash<QString, TranscriptChat::Lane> lanes = TranscriptChat::lanesOf(turnos);
        for (int i = 0; i < turnos.size(); ++i) {
            const models::TurnoDto &turno = turnos.at(i);
            QAccessibleInterface *turn = turns.at(i);
            QVERIFY(turn->isValid());
            QCOMPARE(turn->parent(), transcript);
            QCOMPARE(transcript->indexOfChild(turn), transcript->childCount() - turnos.size() + i);
            const QString speaker = TranscriptChat::label(turno, lanes.value(TranscriptChat::laneKey(turno)),
                                                          chat->params().nombreTerapeuta,
                                                          chat->params().nombrePaciente);
            const QString name = turn->text(QAccessible::Name);
            QVERIFY2(name.contains(speaker) && name.contains(TranscriptChat::clock(turno.inicioMs())),
                     qPrintable(name));
            QVERIFY2(textOf(turn).startsWith(turno.texto()), qPrintable(textOf(turn)));
        }
        // The turns in view have their place on the screen.
        QVERIFY(!turns.first()->rect().isEmpty());
    }

    void citationsOpenByKeyboard_data() { everyControlOfEveryScreenHasAName_data(); }

    // An answer's cited passage is reached with Tab and opened with Enter,
    // and the answer reads as words.
    void citationsOpenByKeyboard()
    {
        QFETCH(QSize, size);
        RunningProgram program(size);
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 10'000);
        QVERIFY2(openWithRecord(program, walk, QStringLiteral("/ask-ai-view"), QStringLiteral("ask-ai-rich-text")),
                 qPrintable(walk.why()));

        // Read as words: no icon glyph, no bracket spacing.
        int lines = 0;
        for (auto *answer : program.window()->findChildren<ai::ChatRichText *>())
            for (QLabel *line : answer->findChildren<QLabel *>()) {
                const QString name = QAccessible::queryAccessibleInterface(line)->text(QAccessible::Name);
                QVERIFY2(!name.contains(QChar(0xE117)) && !name.contains(QStringLiteral("[ "))
                             && !name.contains(QStringLiteral(" ]")),
                         qPrintable(name));
                lines += name.isEmpty() ? 0 : 1;
            }
        QVERIFY(lines > 0);

        // From the question field, as a person who just asked.
        QVERIFY2(walk.click(QStringLiteral("ask-ai-input")), qPrintable(walk.why()));
        QLabel *line = nullptr;
        for (int presses = 0; presses < 120 && !(line = focusedPassage()); ++presses)
            QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(line, qPrintable(walk.describe()));
        const QString first = line->selectedText();
        QVERIFY2(first != QString(QChar(0xE117)), "the focus stopped on the icon");
        testing_support::saveScreenshot(program.window(), QStringLiteral("ask-ai-citation-focus-%1x%2")
                                                              .arg(size.width())
                                                              .arg(size.height()));
        // The next Tab goes to the next passage, never to the icon behind this one.
        QVERIFY(walk.key(Qt::Key_Tab));
        if (QLabel *next = focusedPassage())
            QVERIFY2(next->selectedText() != QString(QChar(0xE117)), "the focus stopped on the icon");
        QVERIFY(walk.key(Qt::Key_Tab, Qt::ShiftModifier));
        QCOMPARE(focusedPassage(), line);
        QCOMPARE(line->selectedText(), first);

        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor(QStringLiteral("transcript-excerpt-dialog")), qPrintable(walk.why()));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessible_names.moc"

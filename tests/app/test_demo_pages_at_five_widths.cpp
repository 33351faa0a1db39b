// The demo practice's pages as a person meets them in windows 420, 790, 1000,
// 1280 and 1440 px wide, light and dark, in the whole program: the note's
// header keeps its title on one line beside or above its actions, its
// versions read newest first, its reasoning card is as tall as its few steps
// rather than the panel's or sheet's whole height; the ring round an
// answer's cited passage reached by Tab keeps off the line above; the
// week's night-end lines keep the patient's first name whole; the patient's
// "Ver … anteriores" row has its words in the middle of its box; the ready
// page's check badge shows over the avatar; and on the patient's slot page a
// time chosen half under the request bar comes up whole above it; the note's
// actions never come between its title and its detail line; the ring round a
// cited passage keeps off the characters touching it ("[", "."); an opened
// reasoning step's detail starts past its icon. Every page (the patients
// list too) passes the geometry check, and each leaves its picture.
#include "core/navigation_service.h"
#include "dev_store.h"
#include "routing/routes.h"
#include "support/every_screen.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/link_focus_ring.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_versions_sheet.h"
#include "ui/widgets/notes/razonamiento_card.h"
#include "ui/views/notes/session_note/session_note_content.h"
#include "ui/views/assistant/ask_ai/chat_rich_text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

using testing_support::PersonWalk;
using testing_support::RunningProgram;
using testing_support::ScreenToOpen;

namespace {

// The program's colours for as long as it lives: the computer's setting, as
// the program reads it at start.
class ColourScheme
{
public:
    explicit ColourScheme(bool dark) : _before(qgetenv("HALVORA_COLOR_SCHEME"))
    {
        qputenv("HALVORA_COLOR_SCHEME", dark ? "dark" : "light");
    }
    ~ColourScheme()
    {
        if (_before.isEmpty())
            qunsetenv("HALVORA_COLOR_SCHEME");
        else
            qputenv("HALVORA_COLOR_SCHEME", _before);
    }

private:
    QByteArray _before;
};

void addRows()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    for (const QSize &size : {QSize(420, 860), QSize(790, 860), QSize(1000, 800), QSize(1280, 800), QSize(1440, 900)})
        for (const bool dark : {false, true})
            QTest::newRow(qPrintable(testing_support::sizeName(size) + (dark ? "-dark" : "-light"))) << size << dark;
}

QRect placeInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

std::optional<ScreenToOpen> screenOf(RunningProgram &program, const QString &path)
{
    for (const ScreenToOpen &screen : testing_support::screensToOpen(program, testing_support::ScreenRecords::demoPractice))
        if (screen.path == path)
            return screen;
    return std::nullopt;
}

// Opens the demo practice's page at `path` and waits for `shown` on it;
// what went wrong, or nothing.
QString openPage(RunningProgram &program, PersonWalk &walk, const QString &path, const QString &shown)
{
    const std::optional<ScreenToOpen> screen = screenOf(program, path);
    if (!screen)
        return path + QStringLiteral(": no record of the demo practice opens it");
    if (!program.open(screen->path, screen->arguments))
        return path + QStringLiteral(": does not open");
    if (!walk.waitFor(shown))
        return path + QStringLiteral(": ") + walk.why();
    program.waitForQuiet();
    return {};
}

QString pictureName(const QString &page, const QSize &size, bool dark)
{
    return testing_support::screenName(QStringLiteral("five-widths-") + page, size, dark);
}

// The visible widgets named `name` on the window, top to bottom.
template<class T = QWidget>
QList<T *> shownNamed(QWidget *window, const QString &name)
{
    QList<T *> shown;
    for (T *widget : window->findChildren<T *>(name))
        if (widget->isVisible())
            shown << widget;
    std::sort(shown.begin(), shown.end(), [](T *a, T *b) { return placeInWindow(a).top() < placeInWindow(b).top(); });
    return shown;
}

// The passage of an answer that has the keyboard focus, if any.
QLabel *focusedPassage()
{
    auto *label = qobject_cast<QLabel *>(QApplication::focusWidget());
    if (!label || !qobject_cast<ai::ChatRichText *>(label->parentWidget()) || label->selectedText().isEmpty())
        return nullptr;
    return label;
}

// The top of the first line the label's selected link runs on, in the
// label's coordinates (as QLabel centres its document).
std::optional<double> topOfSelectedLine(const QLabel *label)
{
    const QTextDocument *document = label->findChild<QTextDocument *>();
    if (!document)
        return std::nullopt;
    const double down =
        std::max(0.0, (label->contentsRect().height() - document->documentLayout()->documentSize().height()) / 2);
    const int start = label->selectionStart();
    const QTextBlock block = document->findBlock(start);
    if (!block.isValid() || !block.layout())
        return std::nullopt;
    const QTextLine line = block.layout()->lineForTextPosition(start - block.position());
    if (!line.isValid())
        return std::nullopt;
    return label->contentsRect().top() + down + document->documentLayout()->blockBoundingRect(block).top() + line.y();
}

// The ends of the label's reached link on its lines where a character of the
// line touches them (the "[" before a citation, the "." after it), in the
// label's coordinates: each edge with whether the link lies on its right,
// and the band of its line.
struct TouchingEdge {
    double x;
    bool linkOnItsRight;
    QRectF line;
};
QList<TouchingEdge> touchingEdges(const QLabel *label)
{
    QList<TouchingEdge> edges;
    const QTextDocument *document = label->findChild<QTextDocument *>();
    if (!document)
        return edges;
    QTextCursor reached(const_cast<QTextDocument *>(document));
    reached.setPosition(label->selectionStart());
    reached.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QString href = reached.charFormat().anchorHref();
    if (href.isEmpty())
        return edges;
    const double down =
        std::max(0.0, (label->contentsRect().height() - document->documentLayout()->documentSize().height()) / 2);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        const QPointF at = document->documentLayout()->blockBoundingRect(block).topLeft()
                           + QPointF(label->contentsRect().left(), label->contentsRect().top() + down);
        const QString text = block.text();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            int first = -1;
            int last = -1;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || fragment.charFormat().anchorHref() != href)
                    continue;
                const int a = std::max(fragment.position() - block.position(), line.textStart());
                const int b = std::min(fragment.position() - block.position() + fragment.length(),
                                       line.textStart() + line.textLength());
                if (a >= b)
                    continue;
                first = first < 0 ? a : std::min(first, a);
                last = std::max(last, b);
            }
            if (first < 0)
                continue;
            // The line's band, a little inside it (the ring keeps within it).
            const QRectF band(-10000, at.y() + line.y() + 1, 20000, std::max(0.0, line.height() - 2));
            if (first > line.textStart() && !text.at(first - 1).isSpace())
                edges.append({at.x() + line.cursorToX(first), true, band});
            if (last < line.textStart() + line.textLength() && last < text.size() && !text.at(last).isSpace())
                edges.append({at.x() + line.cursorToX(last), false, band});
        }
    }
    return edges;
}

// Whether `widget` shows whole inside the scroll area that holds it.
bool wholeInItsScrollArea(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (const auto *area = qobject_cast<const QScrollArea *>(up))
            return placeInWindow(area->viewport()).contains(placeInWindow(widget));
    return false;
}

// The bar has the height its children need and the page above it ends where
// it begins.
bool barSettled(QWidget *bar, QScrollArea *page)
{
    const int needed = bar->hasHeightForWidth() ? bar->heightForWidth(bar->width()) : bar->sizeHint().height();
    return bar->height() == needed && placeInWindow(page->viewport()).bottom() < placeInWindow(bar).top() + 1;
}

QString rectText(const QRect &r)
{
    return testing_support::rectText(r);
}

} // namespace

#define QVERIFY_OPENED(opening)                                                                    \
    do {                                                                                           \
        const QString failure = (opening);                                                         \
        QVERIFY2(failure.isEmpty(), qPrintable(failure));                                          \
    } while (false)

class TestDemoPagesAtFiveWidths : public QObject
{
    Q_OBJECT

private slots:
    // The therapist's pages: the note (header, versions, reasoning), the
    // assistant's answer with a cited passage reached by Tab, the agenda, the
    // patient's record and the page of a patient just added.
    void therapistPages_data() { addRows(); }
    void therapistPages()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        ColourScheme scheme(dark);
        RunningProgram program(size);
        QVERIFY(program.signIn());
        QMainWindow *window = program.window();
        PersonWalk walk(window, 10'000);
        const bool desktop = size.width() >= 840;

        // The note: on the desktop its title on one line, whole, clear of
        // the actions beside or under it.
        QVERIFY_OPENED(openPage(program, walk, QStringLiteral("/session-note-view"),
                                desktop ? QStringLiteral("note-title") : QStringLiteral("note-back")));
        SessionNoteContent *content = nullptr;
        for (SessionNoteContent *shown : window->findChildren<SessionNoteContent *>())
            if (shown->isVisible())
                content = shown;
        QVERIFY(content);
        if (desktop) {
            auto *title = walk.find<TextLine>(QStringLiteral("note-title"));
            auto *actions = walk.find(QStringLiteral("note-actions"));
            QVERIFY(title && title->isVisible() && actions && actions->isVisible());
            QCOMPARE(title->height(), int(std::ceil(title->style().lineHeight())));
            QVERIFY2(title->width() >= int(std::floor(title->naturalWidth())),
                     qPrintable(QStringLiteral("%1 of %2").arg(title->width()).arg(title->naturalWidth())));
            QVERIFY(!placeInWindow(title).intersects(placeInWindow(actions)));
            // Beside the title and its detail, or under both: never between.
            auto *detail = walk.find(QStringLiteral("note-detail"));
            QVERIFY(detail && detail->isVisible());
            const QRect actionsAt = placeInWindow(actions);
            const QRect detailAt = placeInWindow(detail);
            QVERIFY2(!actionsAt.intersects(detailAt), qPrintable(rectText(actionsAt) + QStringLiteral(" over ") + rectText(detailAt)));
            if (actionsAt.top() > placeInWindow(title).bottom())
                QVERIFY2(actionsAt.top() > detailAt.bottom(),
                         qPrintable(QStringLiteral("actions %1 between the title and its detail %2")
                                        .arg(rectText(actionsAt), rectText(detailAt))));
        }
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("note"), size, dark)).isEmpty());

        // Its versions, newest first under the current one.
        // (On the desktop "Más acciones" holds them, on the compact note a
        // button under the note's line.)
        content->abrirVersiones();
        QVERIFY2(walk.waitFor([&] {
            auto *sheet = window->findChild<NoteVersionsSheet *>();
            return sheet && sheet->isVisible() && !sheet->loading();
        }, QStringLiteral("the versions listed")),
                 qPrintable(walk.why()));
        QList<int> numbers;
        QStringList read;
        for (const TextLine *line : shownNamed<TextLine>(window, QStringLiteral("version-title"))) {
            read << line->text();
            numbers << line->text().section(QLatin1Char(' '), 1, 1).toInt();
        }
        QVERIFY2(std::is_sorted(numbers.rbegin(), numbers.rend()) && std::adjacent_find(numbers.begin(), numbers.end())
                                                                          == numbers.end(),
                 qPrintable(read.join(QStringLiteral(", "))));
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("note-versions"), size, dark)).isEmpty());
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitGone(QStringLiteral("version-title")), qPrintable(walk.why()));

        // Its reasoning: a card as tall as its steps when they fit, at the
        // top of the panel or sheet.
        content->abrirRazonamiento();
        QVERIFY2(walk.waitFor(QStringLiteral("note-reasoning-panel")), qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());
        QWidget *panel = walk.find(QStringLiteral("note-reasoning-panel"));
        QVERIFY(panel);
        if (auto *card = panel->findChild<RazonamientoCard *>(); card && card->isVisible()) {
            auto *box = card->findChild<AppCard *>();
            QVERIFY(box);
            QVERIFY2(walk.waitFor([&] {
                return card->scrollArea()->verticalScrollBar()->maximum() > 0
                       || card->scrollArea()->height() <= card->scrollArea()->sizeHint().height() + 1;
            }, QStringLiteral("the card as tall as its steps")),
                     qPrintable(QStringLiteral("list %1 high for %2 of steps")
                                    .arg(card->scrollArea()->height())
                                    .arg(card->scrollArea()->sizeHint().height())));
            QCOMPARE(box->y(), 0);
            // A step opened: its detail starts past the step's icon.
            for (QWidget *step : card->findChildren<QWidget *>(QStringLiteral("razonamiento-paso"))) {
                auto *detail = step->findChild<QWidget *>(QStringLiteral("razonamiento-detalle"));
                if (!detail)
                    continue;
                card->scrollArea()->ensureWidgetVisible(step);
                QTest::mouseClick(step, Qt::LeftButton, {}, QPoint(step->width() / 2, 8));
                QVERIFY2(walk.waitFor([&] { return detail->isVisible(); }, QStringLiteral("the step's detail")),
                         qPrintable(walk.why()));
                auto *icon = step->findChild<QWidget *>(QStringLiteral("razonamiento-icono"));
                QVERIFY(icon);
                QVERIFY2(placeInWindow(detail).left() >= placeInWindow(icon).right() + 1,
                         qPrintable(rectText(placeInWindow(detail)) + QStringLiteral(" under the icon ")
                                    + rectText(placeInWindow(icon))));
                break;
            }
        }
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("note-reasoning"), size, dark)).isEmpty());
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitGone(QStringLiteral("note-reasoning-panel")), qPrintable(walk.why()));
        // The off-screen platform has no window manager to give the window
        // its activation back once the compact sheet's own window closes.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        // The assistant: Tab from the question to a cited passage; its ring
        // starts no higher than the passage's own line.
        QVERIFY_OPENED(openPage(program, walk, QStringLiteral("/ask-ai-view"), QStringLiteral("ask-ai-rich-text")));
        QVERIFY2(walk.click(QStringLiteral("ask-ai-input")), qPrintable(walk.why()));
        QLabel *passage = nullptr;
        for (int presses = 0; presses < 120 && !(passage = focusedPassage()); ++presses)
            QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(passage, qPrintable(walk.describe()));
        auto *ring = passage->findChild<LinkFocusRing *>();
        QVERIFY(ring);
        QVERIFY2(walk.waitFor([&] { return ring->wanted() && !ring->shape().isEmpty(); }, QStringLiteral("the ring")),
                 qPrintable(walk.why()));
        const std::optional<double> lineTop = topOfSelectedLine(passage);
        QVERIFY(lineTop);
        QVERIFY2(ring->shape().boundingRect().top() >= *lineTop - 0.5,
                 qPrintable(QStringLiteral("the ring at %1, its line at %2")
                                .arg(ring->shape().boundingRect().top())
                                .arg(*lineTop)));
        // Clear of the characters touching the passage on its line.
        for (const TouchingEdge &edge : touchingEdges(passage)) {
            QPainterPath band;
            band.addRect(edge.line);
            const QRectF onItsLine = ring->shape().intersected(band).boundingRect();
            QVERIFY2(edge.linkOnItsRight ? onItsLine.left() >= edge.x - 0.5 : onItsLine.right() <= edge.x + 0.5,
                     qPrintable(QStringLiteral("the ring %1 to %2 over a character at %3")
                                    .arg(onItsLine.left())
                                    .arg(onItsLine.right())
                                    .arg(edge.x)));
        }
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("ask-ai-citation"), size, dark)).isEmpty());

        // The agenda: a night's end keeps the patient's first name whole on
        // a wide window (it read "Hasta 00:10 · J…"). Monday's last session
        // of the week shown runs past midnight into Tuesday.
        const QDate today =
            QDateTime::fromMSecsSinceEpoch(program.server().nowUtcMs(), QTimeZone("America/Montevideo")).date();
        DevReservation night;
        night.professionalId = QString::fromLatin1(devdemo::professionalId);
        night.clientName = QStringLiteral("Joaquín Méndez");
        night.startUtcMs =
            testing_support::montevideoTime(today.addDays(1 - today.dayOfWeek()), QTime(23, 20)).toMSecsSinceEpoch();
        night.createdUtcMs = program.server().nowUtcMs() - 86'400'000;
        program.server().store().addReservation(night);
        QVERIFY_OPENED(openPage(program, walk, QStringLiteral("/agenda-view"), QStringLiteral("agenda-view")));
        if (desktop) {
            // Once the week's sessions are in.
            QVERIFY2(walk.waitFor([&] { return shownNamed(window, QStringLiteral("agenda-grid-night-end")).size() == 1; },
                                  QStringLiteral("Monday night's end over Tuesday")),
                     qPrintable(walk.why()));
            const QList<QWidget *> ends = shownNamed(window, QStringLiteral("agenda-grid-night-end"));
            const QString fitted = ends.first()->property("fittedText").toString();
            QVERIFY2(!fitted.contains(QRegularExpression(QStringLiteral("· \\S?…$"))), qPrintable(fitted));
            if (size.width() >= 1280)
                QVERIFY2(fitted.contains(QStringLiteral("Joaquín")), qPrintable(fitted));
        }
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("agenda"), size, dark)).isEmpty());

        // The patient's record: "Ver … anteriores" in the middle of its box.
        QVERIFY_OPENED(openPage(program, walk, QStringLiteral("/patient-detail-view"), QStringLiteral("patient-detail-view")));
        for (QWidget *label : shownNamed(window, QStringLiteral("patient-pane-more-label"))) {
            const QRect text = placeInWindow(label);
            const QRect box = placeInWindow(label->parentWidget());
            QVERIFY2(std::abs((text.top() + text.bottom()) - (box.top() + box.bottom())) <= 2,
                     qPrintable(rectText(text) + QStringLiteral(" in ") + rectText(box)));
            QVERIFY(!testing_support::saveScreen(label->parentWidget(), pictureName(QStringLiteral("patient-more"), size, dark))
                         .isEmpty());
        }
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("patient"), size, dark)).isEmpty());

        // The patients list.
        QVERIFY_OPENED(openPage(program, walk, QStringLiteral("/patients-view"), QStringLiteral("patients-search")));
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("patients"), size, dark)).isEmpty());

        // A patient just added: the check badge drawn over the avatar, in
        // the primary colour.
        QVERIFY_OPENED(openPage(program, walk, QStringLiteral("/nuevo-paciente-listo-view"), QStringLiteral("checked-avatar")));
        const QList<QWidget *> avatars = shownNamed(window, QStringLiteral("checked-avatar"));
        QVERIFY(!avatars.isEmpty());
        for (QWidget *avatar : avatars) {
            auto *badge = avatar->findChild<QWidget *>(QStringLiteral("checked-avatar-badge"));
            QVERIFY(badge && badge->isVisible());
            QVERIFY(avatar->rect().contains(badge->geometry()));
            const QImage picture = avatar->grab().toImage();
            // A point of the disc away from the check's stroke.
            const QPoint disc = badge->geometry().topLeft() + QPoint(badge->width() / 2, badge->height() / 4);
            const QColor seen = picture.pixelColor(disc * picture.devicePixelRatio());
            const QColor primary = AppPalette::current().primary;
            QVERIFY2(std::abs(seen.red() - primary.red()) + std::abs(seen.green() - primary.green())
                             + std::abs(seen.blue() - primary.blue())
                         < 24,
                     qPrintable(seen.name() + QStringLiteral(" where the badge is ") + primary.name()));
        }
        QVERIFY_GEOMETRY(window);
        QVERIFY(!testing_support::saveScreen(window, pictureName(QStringLiteral("nuevo-paciente-listo"), size, dark))
                     .isEmpty());
    }

    // The patient's slot page on a compact window: a time whose card is half
    // under the request bar, chosen with a click, comes up whole above it.
    void aTimeChosenUnderTheBarComesUp_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize &size : {QSize(420, 860), QSize(790, 860)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::sizeName(size) + (dark ? "-dark" : "-light"))) << size << dark;
    }
    void aTimeChosenUnderTheBarComesUp()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        ColourScheme scheme(dark);
        RunningProgram program(size);
        program.server().store().setPatientPortalDemo(true);
        program.server().store().reset();
        QVERIFY(program.signIn(devdemo::patientEmail));
        PersonWalk walk(program.window(), 10'000);
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QLatin1String(Routes::clientHomeView); },
                              QStringLiteral("the patient's home")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("client-home-agendar-otra")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("intake-schedule-compact")), qPrintable(walk.why()));
        // Late in a month the month shown may have no time left.
        for (int month = 0; month < 2; ++month) {
            QVERIFY(program.waitForQuiet());
            if (walk.find(QStringLiteral("intake-slot")))
                break;
            QVERIFY2(walk.click(QStringLiteral("month-calendar-next")), qPrintable(walk.why()));
        }
        QVERIFY2(walk.waitFor(QStringLiteral("intake-slot")), qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());
        QWidget *page = walk.find(QStringLiteral("intake-schedule-compact"));
        QVERIFY(page);
        auto *bar = page->findChild<StickyBottomBar *>();
        auto *area = page->findChild<QScrollArea *>();
        QVERIFY(bar && area);
        const QList<QWidget *> cards = shownNamed(page, QStringLiteral("intake-slot"));
        QVERIFY(!cards.isEmpty());
        QWidget *last = cards.last();
        // Half of it under the bar: its top half above the page's foot.
        area->ensureWidgetVisible(last, 0, 0);
        QCoreApplication::processEvents();
        const int foot = placeInWindow(area->viewport()).bottom();
        QScrollBar *scroll = area->verticalScrollBar();
        scroll->setValue(scroll->value() - (foot - placeInWindow(last).center().y()) - 1);
        QCoreApplication::processEvents();
        QVERIFY2(!wholeInItsScrollArea(last), qPrintable(QStringLiteral("time %1, page %2")
                                            .arg(rectText(placeInWindow(last)), rectText(placeInWindow(area->viewport())))));
        // Clicked on its part in sight, where the pointer is over it.
        QWidget *window = program.window();
        const QPoint pointer = last->mapTo(window, QPoint(last->width() / 2, last->height() / 4));
        QWidget *hit = window->childAt(pointer);
        QVERIFY(hit && (hit == last || last->isAncestorOf(hit)));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pointer);
        QVERIFY2(walk.waitFor([&] { return last->accessibleName().endsWith(QStringLiteral(", seleccionado")); },
                              QStringLiteral("the time chosen")),
                 qPrintable(last->accessibleName()));
        QVERIFY2(walk.waitFor([&] { return barSettled(bar, area); }, QStringLiteral("the request bar laid out")),
                 qPrintable(walk.why()));
        QVERIFY2(wholeInItsScrollArea(last) && placeInWindow(last).bottom() < placeInWindow(bar).top(),
                 qPrintable(QStringLiteral("time %1, page %2, bar %3")
                                .arg(rectText(placeInWindow(last)), rectText(placeInWindow(area->viewport())),
                                     rectText(placeInWindow(bar)))));
        QVERIFY_GEOMETRY(program.window());
        QVERIFY(!testing_support::saveScreen(program.window(), pictureName(QStringLiteral("slot-chosen"), size, dark))
                     .isEmpty());
    }
};

QTEST_MAIN(TestDemoPagesAtFiveWidths)
#include "test_demo_pages_at_five_widths.moc"

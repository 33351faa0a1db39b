/*
 * Drives TranscriptChat from the outside, first through its static helpers (lanes, labels, clock,
 * correction lookup), then as a live widget fed through Params and read back through turnRect,
 * turnAt, paintedTurns and exactRows. The copy, excerpt and quote-picker dialogs built around the
 * chat are opened and tapped by object name, and their answers come back through callbacks or a
 * fake clipboard. Scrolling, focus and dialogs settle over several event loop rounds, so results
 * are awaited with spinUntil or ScrolledChat::settle before they are compared. Tests that replace
 * services reset the shared locator at their start and end, so no fake carries over into the next
 * test.
 */
#include "ui/widgets/notes/transcript_chat.h"

#include "core/dialog_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "fakes/fake_pickers.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "support/widget_render.h"
#include "ui/theme/app_palette.h"
#include "ui/dialogs/transcript_excerpt_dialog.h"
#include "ui/dialogs/transcript_quote_picker_dialog.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/desktop_surface_header.h"
#include "ui/widgets/common/focus_ring.h"
#include "ui/widgets/common/painted_list_keys.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/highlighted_text.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using models::CorreccionDto;
using models::RolTurno;
using models::TurnoDto;
using testing_support::spinUntil;

namespace {

// Builds one turn that ends a second after it starts. Role 1 is labelled as the therapist and role
// 2 as the patient; with role 0 the speaker string is what tells turns apart.
TurnoDto turno(int orden, int rol, const QString &hablante, const QString &texto, qint64 inicioMs = 0)
{
    TurnoDto::Fields f;
    f.orden = orden;
    f.rol = RolTurno(rol);
    f.hablante = hablante;
    f.texto = texto;
    f.inicioMs = inicioMs;
    f.finMs = inicioMs + 1000;
    return TurnoDto(f);
}

// The id follows from the order, so the correction of turn 12 is "c-12"; the revert check relies
// on that.
CorreccionDto correccion(int orden, bool aplicada, bool revertida, std::optional<QString> original)
{
    CorreccionDto::Fields f;
    f.id = QStringLiteral("c-") + QString::number(orden);
    f.turnoOrden = orden;
    f.aplicada = aplicada;
    f.revertida = revertida;
    f.textoOriginal = original;
    return CorreccionDto(f);
}

// Orders run from 1 without gaps. Odd turns get role 1 and the question, even turns role 2 and the
// answer, so a search for a word of the answer matches the even turns alone.
QList<TurnoDto> sesion(int turns)
{
    QList<TurnoDto> list;
    for (int i = 1; i <= turns; ++i)
        list.append(turno(i, i % 2 ? 1 : 2, QString(),
                          i % 2 ? QStringLiteral("¿Cómo estuviste esta semana con el sueño?")
                                : QStringLiteral("Me siento triste, pero dormí un poco mejor que antes."),
                          i * 7000));
    return list;
}

// A long session whose turns differ in length, as real ones do.
QList<TurnoDto> longSesion(int turns)
{
    // Picked by i % 4, so turn 1 takes the second text, turn 3 the longest and turn 4 the first.
    // The order added at the end makes each text unique. heightsFollowTheWidth measures turn 3
    // because its long text has to wrap.
    const QStringList texts{
        QStringLiteral("¿Y cómo dormiste?"),
        QStringLiteral("Me quedé repasando lo que dije en la reunión, una y otra vez, y no me pude dormir hasta tarde."),
        QStringLiteral("Bien."),
        QStringLiteral("Contame un poco más de esa reunión: quiénes estaban, qué se dijo y qué sentiste cuando "
                       "te tocó hablar a vos, delante de todo el equipo, después de lo que había pasado la semana "
                       "anterior con tu jefa."),
    };
    QList<TurnoDto> list;
    for (int i = 1; i <= turns; ++i)
        list.append(turno(i, i % 2 ? 1 : 2, QString(), texts[i % texts.size()] + QStringLiteral(" (%1)").arg(i),
                          qint64(i) * 6000));
    return list;
}

// A chat in a scroll area of its own, as the screens hold it.
struct ScrolledChat {
    // The window is a plain member and owns the rest: the layout parents the scroll area to it,
    // and setWidget hands the chat to the scroll area. Destroying the struct therefore frees all
    // three, and the raw pointers must not be deleted.
    QWidget window;
    QScrollArea *scroll = new QScrollArea;
    TranscriptChat *chat = nullptr;

    // The window is shown and settled before the constructor returns, so a test can read geometry
    // and painted turns straight away.
    ScrolledChat(TranscriptChat::Params params, QSize size)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Makes the chat follow the viewport's width, so that resizing the window makes the turns
        // wrap anew.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        layout->addWidget(scroll);
        chat = new TranscriptChat(std::move(params));
        scroll->setWidget(chat);
        window.resize(size);
        window.show();
        settle();
    }

    // Handling one round of events can post further ones, such as a layout request that leads to a
    // resize and then a paint. Several rounds let such a chain run out before anything is
    // measured.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The part of the chat in view, in the chat's coordinates.
    QRect inView() const
    {
        // With the chat scrolled down by 1000, the viewport's top left corner is y = 1000 in the
        // chat, so the result can be compared directly with turnRect.
        return QRect(chat->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
    }

};

} // namespace

// Each private slot is one test, run by Qt Test in the order declared. A slot whose name ends in
// _data fills the table for the slot it is named after, which then runs once per row.
class TestTranscriptChat : public QObject
{
    Q_OBJECT

private slots:
    // A lane is a pair: its column number, then its index among speakers without a role, or -1 for
    // one with a role. Columns 0 and 2 are drawn on the left, 1 and 3 on the right.
    void lanesAndLabels()
    {
        // Speaker A talks twice with B in between, so the lanes have to be kept per speaker and
        // not per turn: A stays in lane 2 when it returns as turn 5.
        const QList<TurnoDto> turnos{turno(1, 1, "h0", "hola"), turno(2, 2, "h1", "hola"), turno(3, 0, "A", "a"),
                                     turno(4, 0, "B", "b"), turno(5, 0, "A", "a")};
        const auto lanes = TranscriptChat::lanesOf(turnos);
        QCOMPARE(lanes.value("rol:2"), (TranscriptChat::Lane{0, -1}));
        QCOMPARE(lanes.value("rol:1"), (TranscriptChat::Lane{1, -1}));
        QCOMPARE(lanes.value("raw:A"), (TranscriptChat::Lane{2, 0}));
        QCOMPARE(lanes.value("raw:B"), (TranscriptChat::Lane{3, 1}));
        // The index in the lane gives the number in the name: index 0 becomes "Hablante 1" and
        // index 1 "Hablante 2". The raw names "A" and "B" are not shown.
        QCOMPARE(TranscriptChat::label(turnos[2], lanes.value("raw:A"), {}, {}), QStringLiteral("Hablante 1"));
        QCOMPARE(TranscriptChat::label(turnos[3], lanes.value("raw:B"), {}, {}), QStringLiteral("Hablante 2"));
        // Only a therapist and one other speaker: the other stands left.
        const auto two = TranscriptChat::lanesOf({turno(1, 1, "h0", "x"), turno(2, 0, "Z", "y")});
        // With no patient present, lane 0 is free and the speaker without a role takes it, still
        // with index 0 for its label.
        QCOMPARE(two.value("raw:Z"), (TranscriptChat::Lane{0, 0}));
        // A configured name is trimmed first. One made of spaces counts as missing and falls back
        // to the role's word, just like an absent one.
        QCOMPARE(TranscriptChat::label(turno(1, 1, "", ""), {1, -1}, QStringLiteral("   "), {}), QStringLiteral("Terapeuta"));
        QCOMPARE(TranscriptChat::label(turno(1, 1, "", ""), {1, -1}, QStringLiteral("  Lucía "), {}), QStringLiteral("Lucía"));
        QCOMPARE(TranscriptChat::label(turno(1, 2, "", ""), {0, -1}, {}, std::nullopt), QStringLiteral("Paciente"));

        // Bubbles: the therapist on the right, the patient on the left, B on the right.
        TranscriptChat chat({turnos});
        // No layout or scroll area sizes this chat, so it is given the height it asks for at 600
        // wide. The rectangles below are measured against that width.
        chat.resize(600, chat.heightForWidth(600));
        QVERIFY(chat.turnRect(1)->right() >= 590);
        QCOMPARE(chat.turnRect(2)->left(), 0);
        QCOMPARE(chat.turnRect(3)->left(), 0);
        QVERIFY(chat.turnRect(4)->right() >= 590);
        // The extra pixel allows for rounding when the factor is turned into whole pixels.
        QVERIFY(chat.turnRect(1)->width() <= int(600 * TranscriptChat::kBubbleWidthFactor) + 1);
        // Each turn answers for its own box.
        for (int orden = 1; orden <= 5; ++orden)
            QCOMPARE(chat.turnAt(chat.turnRect(orden)->center()), std::optional<int>(orden));
        // The patient's bubble sits at the left, so the far right pixel at the same height is
        // empty. A turn answers for its bubble and not for the whole row, which keeps taps beside
        // it from opening anything.
        QVERIFY(!chat.turnAt(QPoint(599, chat.turnRect(2)->center().y())).has_value());
    }

    void clock()
    {
        // Minutes do not roll over into hours: 3,723,000 ms is 3723 s, or 62 whole minutes and 3
        // seconds.
        QCOMPARE(TranscriptChat::clock(3'723'000), QStringLiteral("62:03"));
        QCOMPARE(TranscriptChat::clock(75 * 60'000 + 3'000), QStringLiteral("75:03"));
        QCOMPARE(TranscriptChat::clock(0), QStringLiteral("00:00"));
    }

    // Only the first row shows a marker. The others each break one condition: the correction was
    // reverted, was never applied, has an original equal to the turn's text once trimmed, or has a
    // blank original.
    void correctionMarker_data()
    {
        QTest::addColumn<bool>("aplicada");
        QTest::addColumn<bool>("revertida");
        QTest::addColumn<QString>("original");
        QTest::addColumn<bool>("shown");
        QTest::newRow("applied") << true << false << QStringLiteral("otra cosa") << true;
        QTest::newRow("reverted") << true << true << QStringLiteral("otra cosa") << false;
        QTest::newRow("not applied") << false << false << QStringLiteral("otra cosa") << false;
        QTest::newRow("same but spaces") << true << false << QStringLiteral("  hola  ") << false;
        QTest::newRow("blank") << true << false << QStringLiteral("  ") << false;
    }
    void correctionMarker()
    {
        QFETCH(bool, aplicada);
        QFETCH(bool, revertida);
        QFETCH(QString, original);
        QFETCH(bool, shown);
        const TurnoDto t = turno(4, 1, "", QStringLiteral("hola"));
        // The first correction belongs to turn 3 and would qualify for a marker there. It makes
        // the rows that expect none fail if the lookup ever took a correction without matching its
        // turn.
        const QList<CorreccionDto> list{correccion(3, true, false, QStringLiteral("x")), correccion(4, aplicada, revertida, original)};
        QCOMPARE(TranscriptChat::correccionDe(t, list).has_value(), shown);
    }

    // Cuts stay inside the text and on whole characters even when lower case
    // changes a letter's length.
    void highlightWithCaseChangingLetters()
    {
        // The query is trimmed and case is ignored. Each range is a start and a length: "TRISTE"
        // begins at position 10 and "triste" at 19, both 6 long.
        QCOMPARE(highlightRanges(QStringLiteral("Me siento TRISTE y triste"), QStringLiteral(" triste ")),
                 (QList<HighlightRange>{{10, 6}, {19, 6}}));
        // "İ" lowers to two units: positions map back to the displayed text.
        const QString turkish = QStringLiteral("İstanbul e İzmir");
        // Two dotted capitals come before "zmir", and each grows by one unit when lowered. The
        // match is therefore at 14 in the lowered text and has to be brought back to 12 in the
        // displayed one.
        const auto ranges = highlightRanges(turkish, QStringLiteral("zmir"));
        QCOMPARE(ranges, (QList<HighlightRange>{{12, 4}}));
        // The reverse case: the query is 9 units long because of its combining dot, but covers
        // only the 8 units of the displayed word.
        const auto dotted = highlightRanges(turkish, QStringLiteral("i̇stanbul"));
        QCOMPARE(dotted, (QList<HighlightRange>{{0, 8}}));
        for (const HighlightRange &r : highlightRanges(turkish, QStringLiteral("i̇")))
            QVERIFY(r.start >= 0 && r.start + r.length <= turkish.size());
        // Matches do not overlap: the search goes on after the end of each one, giving 0 and 2.
        // Moving on by a single letter would give three.
        QVERIFY(highlightRanges(QStringLiteral("aaaa"), QStringLiteral("aa")).size() == 2);
        // A query of spaces is empty once trimmed and must highlight nothing, rather than match at
        // every position.
        QVERIFY(highlightRanges(QStringLiteral("algo"), QStringLiteral("  ")).isEmpty());
    }

    // A request is served once per token; a focus order that is not shown is
    // given up after three frames and still reported.
    void revealTokens()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        QList<int> listos;
        TranscriptChat::Params params;
        params.turnos = sesion(60);
        // Turn 50 of 60 lies well below a window 500 high, so the scroll bar has to leave 0 for it
        // to be reached.
        params.focoOrden = 50;
        params.focoToken = 1;
        params.onFocoListo = [&](int token) { listos.append(token); };
        auto *chat = new TranscriptChat(params);
        scroll->setWidget(chat);
        window.resize(400, 500);
        window.show();
        QVERIFY(spinUntil([&] { return listos == QList<int>{1}; }));
        QVERIFY(spinUntil([&] { return scroll->verticalScrollBar()->value() > 0; }));
        // Kept as the reference for the second jump, which must come to rest at the very same
        // place.
        const int at = scroll->verticalScrollBar()->value();
        // The same token again: nothing more.
        params.resaltados = {50};
        // Only the highlights differ here, so this is an ordinary update and not a new request.
        // Tokens, not changed parameters, are what start a scroll.
        chat->setParams(params);
        // Nothing can be awaited when nothing should happen, so a fixed pause gives an unwanted
        // second report the time to arrive.
        QTest::qWait(30);
        QCOMPARE(listos, QList<int>{1});
        // Moves away from the target first. Otherwise the later check against the stored position
        // would pass without any scrolling.
        scroll->verticalScrollBar()->setValue(0);
        // A new token scrolls again, even to the same turn.
        params.focoToken = 2;
        chat->setParams(params);
        QVERIFY(spinUntil([&] { return listos == (QList<int>{1, 2}); }));
        QVERIFY(spinUntil([&] { return scroll->verticalScrollBar()->value() == at; }));
        // Not among the turns: given up, still reported.
        params.focoOrden = 999;
        params.focoToken = 3;
        chat->setParams(params);
        QVERIFY(spinUntil([&] { return listos.size() == 3; }));
        QCOMPARE(listos.last(), 3);
        // The token counts as served even though its turn was not found, so later updates carrying
        // token 3 do not start the search again.
        QCOMPARE(chat->servedToken(), 3);
    }

    void copySheetAndOriginal()
    {
        // The locator is shared by all tests in the process, so it is emptied before the fakes go
        // in and again at the end.
        core::locator().reset();
        auto *clipboard = new FakeClipboard;
        core::locator().replace<Clipboard>(clipboard);
        auto *snackbar = new core::SnackbarService;
        core::locator().replace<core::SnackbarService>(snackbar);
        QWidget window;
        window.resize(500, 600);
        auto *overlay = new core::OverlayHost(&window);
        snackbar->attach(overlay);
        TranscriptChat::Params params;
        params.turnos = {turno(12, 2, "", QStringLiteral("Me siento triste"))};
        params.correcciones = {correccion(12, true, false, QStringLiteral("Terapeuta: me siento triste"))};
        QStringList revertidas;
        params.onRevertir = [&](const QString &id) { revertidas.append(id); };
        auto *chat = new TranscriptChat(params, &window);
        chat->setGeometry(0, 0, 500, 300);
        window.show();
        // The overlay is in no layout, so it needs its size set by hand. The chat was created
        // later and would lie above it as a sibling, hence the raise.
        overlay->setGeometry(window.rect());
        overlay->raise();

        // Calls the tap handler directly, so this test depends on neither bubble positions nor
        // mouse events.
        chat->tocarTurno(params.turnos.first());
        auto *cite = window.findChild<AppButton *>(QStringLiteral("transcript-copy-cita"));
        QVERIFY(cite);
        cite->tap();
        // The clipboard may be written only after tap has returned, so the result is awaited. The
        // citation is made from the turn's order, 12.
        QVERIFY(spinUntil([&] { return clipboard->copied == QStringList{QStringLiteral("(ver 12)")}; }));
        QCOMPARE(snackbar->currentMessage(), QStringLiteral("Cita copiada"));
        // The first sheet must be closed before the turn is tapped again, so that the second copy
        // goes through a sheet of its own.
        QVERIFY(spinUntil([&] { return overlay->openCount() == 0; }));
        chat->tocarTurno(params.turnos.first());
        // The closed sheet may still be on its way out: the open one is the newest.
        window.findChildren<AppButton *>(QStringLiteral("transcript-copy-text")).last()->tap();
        QVERIFY(spinUntil([&] { return clipboard->copied.size() == 2; }));
        QCOMPARE(clipboard->copied.last(), QStringLiteral("Me siento triste"));
        QCOMPARE(snackbar->currentMessage(), QStringLiteral("Mensaje copiado"));

        // Shows the correction's stored original unchanged, speaker prefix included. Tapping
        // revert then passes on the correction's id, not the turn's order.
        chat->mostrarOriginal(params.turnos.first(), params.correcciones.first());
        QCOMPARE(window.findChild<TextLine *>(QStringLiteral("transcript-original-text"))->text(),
                 QStringLiteral("Terapeuta: me siento triste"));
        window.findChild<AppButton *>(QStringLiteral("transcript-original-revert"))->tap();
        QVERIFY(spinUntil([&] { return revertidas == QStringList{QStringLiteral("c-12")}; }));
        core::locator().reset();
    }

    // On the desktop a tapped turn asks in a centred dialog with its title,
    // not in a phone-style sheet; its close button copies nothing.
    void theDesktopAsksInADialog_data()
    {
        // Both themes run through the same steps; only the palette and the names of the saved
        // images differ.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theDesktopAsksInADialog()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        core::locator().reset();
        auto *clipboard = new FakeClipboard;
        core::locator().replace<Clipboard>(clipboard);
        // In copySheetAndOriginal the window is a plain QWidget. Here the chat's ancestor is a
        // desktop shell scope with a sidebar, and the same tocarTurno call has to open the dialog
        // instead of the sheet.
        DesktopShellScope window;
        window.setHasSidebar(true);
        window.resize(1280, 800);
        auto *overlay = new core::OverlayHost(&window);
        TranscriptChat::Params params;
        params.turnos = {turno(12, 2, "", QStringLiteral("Me siento triste"))};
        auto *chat = new TranscriptChat(params, &window);
        chat->setGeometry(0, 0, 600, 300);
        window.show();
        overlay->setGeometry(window.rect());
        overlay->raise();

        chat->tocarTurno(params.turnos.first());
        QVERIFY(spinUntil([&] { return overlay->openCount() == 1; }));
        QWidget *frame = window.findChild<QWidget *>(QStringLiteral("transcript-copy-dialog"));
        QVERIFY(frame && frame->isVisible());
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("transcript-copy-sheet")));
        auto *dialog = frame->findChild<DesktopDialogFrame *>();
        QVERIFY(dialog);
        bool titled = false;
        bool named = false;
        // The header holds several text lines in no promised order, so each flag stays set once a
        // visible line with the right text has been met.
        for (TextLine *line : dialog->header()->findChildren<TextLine *>()) {
            titled = titled || (line->isVisible() && line->text() == QStringLiteral("Copiar mensaje"));
            // Which turn it copies: its speaker, time and order, as the chat shows them.
            named = named || (line->isVisible() && line->text() == QStringLiteral("Paciente · 00:00 · [ 12 ]"));
        }
        QVERIFY(titled);
        QVERIFY(named);
        auto *quoted = dialog->findChild<TextLine *>(QStringLiteral("transcript-copy-turn"));
        QVERIFY(quoted && quoted->isVisible());
        QCOMPARE(quoted->text(), QStringLiteral("“Me siento triste”"));
        // Centred, not against the bottom edge.
        const QRect placed(frame->mapTo(&window, QPoint(0, 0)), frame->size());
        // Compares the middle of the frame with the middle of the window, y = 400 for a height of
        // 800. Two pixels either way absorb rounding.
        QVERIFY2(std::abs(placed.center().y() - window.height() / 2) <= 2,
                 qPrintable(QStringLiteral("at %1 of %2").arg(placed.center().y()).arg(window.height())));
        QVERIFY(!testing_support::saveScreen(&window, dark ? QStringLiteral("transcript-copy-dialog-dark")
                                                            : QStringLiteral("transcript-copy-dialog-light")).isEmpty());
        // Escape goes to whichever widget has the focus, as a real key press would; the frame is
        // the fallback when none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame, Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return overlay->openCount() == 0; }));
        QVERIFY(clipboard->copied.isEmpty());

        // Opened once more to show that leaving with Escape did not stop a later copy. The newest
        // button is taken because the dismissed dialog may still be in the widget tree.
        chat->tocarTurno(params.turnos.first());
        QVERIFY(spinUntil([&] { return overlay->openCount() == 1; }));
        window.findChildren<AppButton *>(QStringLiteral("transcript-copy-cita")).last()->tap();
        QVERIFY(spinUntil([&] { return clipboard->copied == QStringList{QStringLiteral("(ver 12)")}; }));
        core::locator().reset();
    }

    void excerptDialog()
    {
        TranscriptExcerptData data;
        data.turnos = sesion(30);
        data.resaltados = {14, 16};
        core::DialogRequest request;
        // The title is split at the line break: the first part becomes the heading and the second
        // the subtitle.
        request.title = QStringLiteral("Sesión 4\n12 de marzo");
        request.data = QVariant::fromValue(data);
        std::optional<core::DialogResponse> answer;
        TranscriptExcerptDialog dialog(request, [&](const core::DialogResponse &r) { answer = r; });
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("transcript-excerpt-title"))->text(), QStringLiteral("Sesión 4"));
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("transcript-excerpt-subtitle"))->text(),
                 QStringLiteral("12 de marzo"));
        // The first highlighted turn, 14 and not 16, becomes the focus. Token 1 makes the chat
        // scroll there as soon as it is shown.
        QCOMPARE(dialog.chat()->params().focoOrden, std::optional<int>(14));
        QCOMPARE(dialog.chat()->params().focoToken, 1);
        QCOMPARE(dialog.chat()->params().alineacion, 0.35);
        dialog.findChild<AppButton *>(QStringLiteral("transcript-excerpt-go"))->tap();
        QVERIFY(answer && answer->confirmed);

        // Nothing loaded: the text, and "Ver en la transcripción" disabled.
        core::DialogRequest empty;
        // A default request carries no turns and no title, so the dialog falls back to a general
        // title and an empty text. The go button stays visible but has no action.
        std::optional<core::DialogResponse> second;
        TranscriptExcerptDialog none(empty, [&](const core::DialogResponse &r) { second = r; });
        QVERIFY(none.findChild<TextLine *>(QStringLiteral("transcript-excerpt-empty")));
        QCOMPARE(none.findChild<TextLine *>(QStringLiteral("transcript-excerpt-title"))->text(), QStringLiteral("Transcripción"));
        QVERIFY(!none.findChild<AppButton *>(QStringLiteral("transcript-excerpt-go"))->hasAction());
        none.findChild<AppButton *>(QStringLiteral("transcript-excerpt-close"))->tap();
        // Closing does answer, with confirmed left false, so the caller can tell it from never
        // having been answered.
        QVERIFY(second && !second->confirmed);
    }

    void quotePickerDialog()
    {
        TranscriptQuotePickerData data;
        data.turnos = {turno(1, 1, "", QStringLiteral("¿Cómo estás?")), turno(2, 2, "", QStringLiteral("me siento triste"))};
        core::DialogRequest request;
        request.data = QVariant::fromValue(data);
        std::optional<core::DialogResponse> answer;
        TranscriptQuotePickerDialog dialog(request, [&](const core::DialogResponse &r) { answer = r; });
        auto *search = dialog.findChild<QLineEdit *>(QStringLiteral("quote-search"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Buscar en la transcripción"));
        // The query is in capitals while the turn's text is not, so this covers the filter
        // ignoring case as well. A turn keeps its own order when filtered: the only one left still
        // reports 2, not 1.
        search->setText(QStringLiteral("TRISTE"));
        auto *chat = dialog.findChild<TranscriptChat *>();
        QCOMPARE(chat->params().turnos.size(), 1);
        QCOMPARE(chat->params().turnos.first().orden(), 2);
        search->setText(QStringLiteral("zzz"));
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("quote-picker-empty"))->text(),
                 QStringLiteral("Ningún mensaje coincide."));
        // Clearing the search brings both turns back. While "zzz" is in the field, turn 2 is not
        // in the list and has no rectangle to click.
        search->setText(QString());
        // The dialog is never shown, so no layout has run and the chat needs a size before
        // turnRect can give a place to click.
        chat->resize(400, chat->heightForWidth(400));
        QTest::mouseClick(chat, Qt::LeftButton, {}, chat->turnRect(2)->center());
        QVERIFY(answer && answer->confirmed);
        // The answer carries the order of the chosen turn as an integer, not its text or its place
        // in the filtered list.
        QCOMPARE(answer->data.toInt(), 2);

        core::DialogRequest nothing;
        // No transcript and no match are told apart: this text appears when there were no turns to
        // begin with.
        TranscriptQuotePickerDialog emptyDialog(nothing, [](const core::DialogResponse &) {});
        QCOMPARE(emptyDialog.findChild<TextLine *>(QStringLiteral("quote-picker-empty"))->text(),
                 QStringLiteral("Esta sesión no tiene transcripción."));
    }

    // The picker's first result, reached from the search, shows the ring
    // whole: at the top of the list's view it runs just inside the result
    // rather than lose its top edge.
    void theFirstResultsRingShowsWhole()
    {
        TranscriptQuotePickerData data;
        data.turnos = sesion(12);
        core::DialogRequest request;
        request.data = QVariant::fromValue(data);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *dialog = new TranscriptQuotePickerDialog(request, [](const core::DialogResponse &) {});
        layout->addWidget(dialog);
        window.resize(520, 700);
        window.show();
        window.activateWindow();
        // Keyboard focus is given only within the active window, so the wait for the search field
        // below would fail without this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("quote-search"));
        QVERIFY(spinUntil([&] { return search->hasFocus(); }));
        QTest::keyClick(search, Qt::Key_Down);
        auto *chat = dialog->findChild<TranscriptChat *>();
        // This is a position in the list, starting at 0, whereas the turn found there has order 1.
        QCOMPARE(chat->keyboard()->current(), 0);
        ScrolledChat::settle();
        FocusRing *ring = nullptr;
        // Other widgets can have a ring of their own under the same object name. The one wanted is
        // visible and belongs to the chat.
        for (QWidget *child : window.findChildren<QWidget *>(QStringLiteral("focus-ring")))
            if (auto *candidate = dynamic_cast<FocusRing *>(child); candidate && candidate->element() == chat
                                                                     && candidate->isVisible())
                ring = candidate;
        QVERIFY(ring);
        QImage image(ring->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background and the children, so the opaque
        // pixels in the image are the ring's own drawing.
        ring->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const QRect first = chat->turnRect(data.turnos.first().orden()).value();
        // The turn's rectangle goes from chat coordinates to those of the ring's parent, then to
        // the ring's own, which are those of the image.
        const QRect box(chat->mapTo(ring->parentWidget(), first.topLeft()) - ring->pos(), first.size());
        // A row of the ring's pixels along the result's top edge, across
        // most of its width.
        int longest = 0;
        // Looks for the longest unbroken run of mostly opaque pixels in any row within 5 px of the
        // edge. A gap sets the run back to 0, so 30 pixels, a gap and 200 more count as 200. Rows
        // and columns outside the image are skipped or count as gaps, so a cut-off edge is not
        // found.
        for (int y = box.top() - 5; y <= box.top() + 5; ++y) {
            int run = 0;
            for (int x = std::max(0, box.left()); x < std::min(image.width(), box.right()); ++x) {
                run = y >= 0 && y < image.height() && qAlpha(image.pixel(x, y)) > 128 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        // Half the width is enough, which leaves room for rounded corners, while the two sides of
        // the ring alone would give only a few pixels.
        QVERIFY2(longest >= box.width() / 2, qPrintable(QStringLiteral("top edge %1 of %2 px").arg(longest).arg(box.width())));
    }

    // ---- Long transcripts: one drawn list ----------------------------------------------------

    // Opening lays out and paints only the turns in view; after a scroll the
    // turns now in view are laid out and painted, and only those.
    void paintsOnlyTheTurnsInView()
    {
        TranscriptChat::Params params;
        params.turnos = longSesion(2000);
        ScrolledChat view(params, QSize(420, 600));
        // Turns are drawn by the chat itself. A child widget per turn would make a session of 2000
        // expensive to open.
        QVERIFY(view.chat->findChildren<QWidget *>().isEmpty());
        QVERIFY2(view.chat->exactRows() < 40, qPrintable(QString::number(view.chat->exactRows())));
        QCOMPARE(view.chat->paintedTurns().first(), 1);
        // The chat is already as tall as a full session, over 80,000 px, though fewer than 40 rows
        // have been laid out. The heights of the rest can only be estimates at this point.
        QVERIFY(view.chat->height() > 2000 * 40);

        QScrollBar *bar = view.scroll->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        ScrolledChat::settle();
        // The painted turns run, in order, from the one at the view's top to
        // the one at its bottom, each meeting the view.
        const QList<int> painted = view.chat->paintedTurns();
        QVERIFY(!painted.isEmpty());
        // The range is wide on purpose: half of the scroll range need not be turn 1000, since row
        // heights differ and are partly estimated.
        QVERIFY(painted.first() > 500 && painted.last() < 1500);
        for (int i = 1; i < painted.size(); ++i)
            QCOMPARE(painted[i], painted[i - 1] + 1);
        const QRect inView = view.inView();
        // Finds the turn at a given height by stepping across the width, because a bubble fills
        // only part of its row, on either side. It gives -1 in a gap, which cannot pass the
        // comparisons below, where the orders are above 500.
        auto rowAt = [&](int y) {
            for (int x = 0; x < view.chat->width(); x += 8)
                if (const std::optional<int> orden = view.chat->turnAt(QPoint(x, y)))
                    return *orden;
            return -1;
        };
        // (A gap between rows may sit at either edge.)
        QVERIFY(qAbs(rowAt(inView.top() + 6) - painted.first()) <= 1);
        QVERIFY(qAbs(rowAt(inView.bottom() - 6) - painted.last()) <= 1);
        for (int orden : painted)
            QVERIFY(view.chat->turnRect(orden)->intersects(inView));
        const QList<int> expected = painted;
        // Two views' worth, the one at opening and the one after the jump. The turns skipped in
        // between must not have been laid out.
        QVERIFY(view.chat->exactRows() < 80);

        // What is painted is the turns' bubbles, where the turns are.
        const QImage shot = view.scroll->viewport()->grab().toImage();
        // The second painted turn is taken because the first may be cut by the view's top edge.
        // The shift turns chat coordinates into those of the grabbed viewport.
        const QRect box = view.chat->turnRect(expected.first() + 1)->translated(-view.inView().topLeft());
        const AppPalette &palette = AppPalette::current();
        // Three pixels below the top edge lies above the text, so this reads the bubble's fill.
        // Either bubble colour will do, as the side depends on the turn.
        const QColor inside = shot.pixelColor(box.center().x(), box.top() + 3);
        QVERIFY2(testing_support::near(inside, palette.surfaceMuted, 3) || testing_support::near(inside, palette.primarySoft, 3),
                 qPrintable(inside.name()));
        // The rows do not overlap and keep to the chat's width.
        for (int i = 1; i < expected.size(); ++i)
            QVERIFY(view.chat->turnRect(expected[i - 1])->bottom() < view.chat->turnRect(expected[i])->top());
    }

    // Jumping to a turn far down (a "(ver N)" reference) lays it out, brings
    // it to rest at the asked place and shows it highlighted.
    void jumpToATurnShowsItHighlighted()
    {
        TranscriptChat::Params params;
        params.turnos = longSesion(2000);
        params.estilo = TranscriptChatStyle::rows;
        // Built without a focus request, so the chat starts at the top and the jump has to come
        // from setParams on a chat already on screen.
        ScrolledChat view(params, QSize(520, 600));
        QList<int> listos;
        params.resaltados = {1530};
        params.focoOrden = 1530;
        params.focoToken = 7;
        // The share of the free space left above the turn. In a view 600 high, a row of 60 leaves
        // 540 free, so its top rests int(64.8) = 64 px below the view's top.
        params.alineacion = 0.12;
        params.onFocoListo = [&](int token) { listos.append(token); };
        view.chat->setParams(params);
        QVERIFY(spinUntil([&] { return listos == QList<int>{7}; }));
        ScrolledChat::settle();
        // Read only after settling: laying out rows near the target replaces estimated heights and
        // can move the turn within the chat.
        const QRect box = *view.chat->turnRect(1530);
        const QRect inView = view.inView();
        QVERIFY2(inView.contains(box), qPrintable(QStringLiteral("%1 %2").arg(box.top()).arg(inView.top())));
        // At 12 % of the view, give or take the clamp at the ends.
        QVERIFY(qAbs(box.top() - inView.top() - int(0.12 * (inView.height() - box.height()))) <= 2);
        QVERIFY(view.chat->paintedTurns().contains(1530));
        // The highlighted row's tint, and none on its neighbour.
        const QImage shot = view.scroll->viewport()->grab().toImage();
        const AppPalette &palette = AppPalette::current();
        // Half way across and just below the top edge, where the row's tint is not covered by
        // text.
        const QPoint tint = box.translated(-inView.topLeft()).topLeft() + QPoint(box.width() / 2, 3);
        QVERIFY2(testing_support::near(shot.pixelColor(tint), palette.primarySoft, 3),
                 qPrintable(shot.pixelColor(tint).name()));
        const QRect next = view.chat->turnRect(1531)->translated(-inView.topLeft());
        QVERIFY(!testing_support::near(shot.pixelColor(next.center().x(), next.top() + 3), palette.primarySoft, 3));
    }

    // A narrower chat lays its turns out again: taller rows, still one under
    // another, and the chat as tall as its rows.
    void heightsFollowTheWidth()
    {
        TranscriptChat::Params params;
        params.turnos = longSesion(300);
        params.estilo = TranscriptChatStyle::rows;
        ScrolledChat view(params, QSize(700, 600));
        // The height is taken from turn 3, whose text is the longest of the four and needs more
        // lines when the width shrinks from 700 to 330.
        const int wide = view.chat->turnRect(3)->height();
        const int wideTotal = view.chat->height();
        view.window.resize(330, 600);
        ScrolledChat::settle();
        QCOMPARE(view.chat->width(), view.scroll->viewport()->width());
        const int narrow = view.chat->turnRect(3)->height();
        QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 %2").arg(narrow).arg(wide)));
        QVERIFY(view.chat->height() > wideTotal);
        // The height the chat has and the one it reports for its width must agree, or the scroll
        // range would not match its rows.
        QCOMPARE(view.chat->height(), view.chat->heightForWidth(view.chat->width()));
        for (int orden = 1; orden < 12; ++orden) {
            const QRect a = *view.chat->turnRect(orden);
            const QRect b = *view.chat->turnRect(orden + 1);
            QVERIFY(a.bottom() < b.top());
            // QRect::right() is the last pixel inside, left + width - 1, so a box that fills the
            // chat has a right of width - 1.
            QVERIFY(a.left() >= 0 && a.right() < view.chat->width());
        }
        // Back to the first width: the same heights as before.
        view.window.resize(700, 600);
        ScrolledChat::settle();
        QCOMPARE(view.chat->turnRect(3)->height(), wide);
    }

    // The screens' geometry rules hold for a chat in its scroll area, in
    // both styles, before and after scrolling.
    void geometry()
    {
        for (TranscriptChatStyle estilo : {TranscriptChatStyle::bubbles, TranscriptChatStyle::rows}) {
            TranscriptChat::Params params;
            params.turnos = longSesion(400);
            params.estilo = estilo;
            // Turn 3 is close to the top, so its correction marker is part of the first geometry
            // check.
            params.correcciones = {correccion(3, true, false, QStringLiteral("otra cosa"))};
            ScrolledChat view(params, QSize(480, 640));
            QVERIFY_GEOMETRY(&view.window);
            // Jumping to the end lays out rows that were estimated until then, which can change
            // the chat's height. Turn 400 has to be among the painted ones after that.
            view.scroll->verticalScrollBar()->setValue(view.scroll->verticalScrollBar()->maximum());
            ScrolledChat::settle();
            QVERIFY_GEOMETRY(&view.window);
            QVERIFY(view.chat->paintedTurns().contains(400));
            // Applies to bubbles only; a turn in the rows style may use the full width.
            const int limit = int(view.chat->width() * TranscriptChat::kBubbleWidthFactor) + 1;
            for (int orden = 380; orden <= 400; ++orden) {
                const QRect box = *view.chat->turnRect(orden);
                QVERIFY(box.left() >= 0 && box.right() < view.chat->width());
                if (estilo == TranscriptChatStyle::bubbles)
                    QVERIFY(box.width() <= limit);
            }
        }
    }
};

// Provides main with a QApplication, which widgets need. The moc include below is required because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestTranscriptChat)
#include "test_transcript_chat.moc"

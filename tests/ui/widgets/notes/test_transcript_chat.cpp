#include "ui/widgets/notes/transcript_chat.h"

#include "core/dialog_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "fakes/fake_pickers.h"
#include "support/run_sync.h"
#include "ui/dialogs/transcript_excerpt_dialog.h"
#include "ui/dialogs/transcript_quote_picker_dialog.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/highlighted_text.h"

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

} // namespace

class TestTranscriptChat : public QObject
{
    Q_OBJECT

private slots:
    void lanesAndLabels()
    {
        const QList<TurnoDto> turnos{turno(1, 1, "h0", "hola"), turno(2, 2, "h1", "hola"), turno(3, 0, "A", "a"),
                                     turno(4, 0, "B", "b"), turno(5, 0, "A", "a")};
        const auto lanes = TranscriptChat::lanesOf(turnos);
        QCOMPARE(lanes.value("rol:2"), (TranscriptChat::Lane{0, -1}));
        QCOMPARE(lanes.value("rol:1"), (TranscriptChat::Lane{1, -1}));
        QCOMPARE(lanes.value("raw:A"), (TranscriptChat::Lane{2, 0}));
        QCOMPARE(lanes.value("raw:B"), (TranscriptChat::Lane{3, 1}));
        QCOMPARE(TranscriptChat::label(turnos[2], lanes.value("raw:A"), {}, {}), QStringLiteral("Hablante 1"));
        QCOMPARE(TranscriptChat::label(turnos[3], lanes.value("raw:B"), {}, {}), QStringLiteral("Hablante 2"));
        // Only a therapist and one other speaker: the other stands left.
        const auto two = TranscriptChat::lanesOf({turno(1, 1, "h0", "x"), turno(2, 0, "Z", "y")});
        QCOMPARE(two.value("raw:Z"), (TranscriptChat::Lane{0, 0}));
        QCOMPARE(TranscriptChat::label(turno(1, 1, "", ""), {1, -1}, QStringLiteral("   "), {}), QStringLiteral("Terapeuta"));
        QCOMPARE(TranscriptChat::label(turno(1, 1, "", ""), {1, -1}, QStringLiteral("  Lucía "), {}), QStringLiteral("Lucía"));
        QCOMPARE(TranscriptChat::label(turno(1, 2, "", ""), {0, -1}, {}, std::nullopt), QStringLiteral("Paciente"));

        // Bubbles: the therapist on the right, the patient on the left, B on the right.
        TranscriptChat chat({turnos});
        chat.resize(600, chat.heightForWidth(600));
        QVERIFY(chat.turnWidget(1)->geometry().right() >= 590);
        QCOMPARE(chat.turnWidget(2)->geometry().left(), 0);
        QCOMPARE(chat.turnWidget(3)->geometry().left(), 0);
        QVERIFY(chat.turnWidget(4)->geometry().right() >= 590);
        QVERIFY(chat.turnWidget(1)->width() <= int(600 * TranscriptChat::kBubbleWidthFactor) + 1);
        QCOMPARE(chat.turnWidget(5)->objectName(), QStringLiteral("turno-5"));
    }

    void clock()
    {
        QCOMPARE(TranscriptChat::clock(3'723'000), QStringLiteral("62:03"));
        QCOMPARE(TranscriptChat::clock(75 * 60'000 + 3'000), QStringLiteral("75:03"));
        QCOMPARE(TranscriptChat::clock(0), QStringLiteral("00:00"));
    }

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
        const QList<CorreccionDto> list{correccion(3, true, false, QStringLiteral("x")), correccion(4, aplicada, revertida, original)};
        QCOMPARE(TranscriptChat::correccionDe(t, list).has_value(), shown);
    }

    // Cuts stay inside the text and on whole characters even when lower case
    // changes a letter's length.
    void highlightWithCaseChangingLetters()
    {
        QCOMPARE(highlightRanges(QStringLiteral("Me siento TRISTE y triste"), QStringLiteral(" triste ")),
                 (QList<HighlightRange>{{10, 6}, {19, 6}}));
        // "İ" lowers to two units: positions map back to the displayed text.
        const QString turkish = QStringLiteral("İstanbul e İzmir");
        const auto ranges = highlightRanges(turkish, QStringLiteral("zmir"));
        QCOMPARE(ranges, (QList<HighlightRange>{{12, 4}}));
        const auto dotted = highlightRanges(turkish, QStringLiteral("i̇stanbul"));
        QCOMPARE(dotted, (QList<HighlightRange>{{0, 8}}));
        for (const HighlightRange &r : highlightRanges(turkish, QStringLiteral("i̇")))
            QVERIFY(r.start >= 0 && r.start + r.length <= turkish.size());
        QVERIFY(highlightRanges(QStringLiteral("aaaa"), QStringLiteral("aa")).size() == 2);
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
        params.focoOrden = 50;
        params.focoToken = 1;
        params.onFocoListo = [&](int token) { listos.append(token); };
        auto *chat = new TranscriptChat(params);
        scroll->setWidget(chat);
        window.resize(400, 500);
        window.show();
        QVERIFY(spinUntil([&] { return listos == QList<int>{1}; }));
        QVERIFY(spinUntil([&] { return scroll->verticalScrollBar()->value() > 0; }));
        const int at = scroll->verticalScrollBar()->value();
        // The same token again: nothing more.
        params.resaltados = {50};
        chat->setParams(params);
        QTest::qWait(30);
        QCOMPARE(listos, QList<int>{1});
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
        QCOMPARE(chat->servedToken(), 3);
    }

    void copySheetAndOriginal()
    {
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
        overlay->setGeometry(window.rect());
        overlay->raise();

        chat->tocarTurno(params.turnos.first());
        auto *cite = window.findChild<AppButton *>(QStringLiteral("transcript-copy-cita"));
        QVERIFY(cite);
        cite->tap();
        QVERIFY(spinUntil([&] { return clipboard->copied == QStringList{QStringLiteral("(ver 12)")}; }));
        QCOMPARE(snackbar->currentMessage(), QStringLiteral("Cita copiada"));
        QVERIFY(spinUntil([&] { return overlay->openCount() == 0; }));
        chat->tocarTurno(params.turnos.first());
        // The closed sheet may still be on its way out: the open one is the newest.
        window.findChildren<AppButton *>(QStringLiteral("transcript-copy-text")).last()->tap();
        QVERIFY(spinUntil([&] { return clipboard->copied.size() == 2; }));
        QCOMPARE(clipboard->copied.last(), QStringLiteral("Me siento triste"));
        QCOMPARE(snackbar->currentMessage(), QStringLiteral("Mensaje copiado"));

        chat->mostrarOriginal(params.turnos.first(), params.correcciones.first());
        QCOMPARE(window.findChild<TextLine *>(QStringLiteral("transcript-original-text"))->text(),
                 QStringLiteral("Terapeuta: me siento triste"));
        window.findChild<AppButton *>(QStringLiteral("transcript-original-revert"))->tap();
        QVERIFY(spinUntil([&] { return revertidas == QStringList{QStringLiteral("c-12")}; }));
        core::locator().reset();
    }

    void excerptDialog()
    {
        TranscriptExcerptData data;
        data.turnos = sesion(30);
        data.resaltados = {14, 16};
        core::DialogRequest request;
        request.title = QStringLiteral("Sesión 4\n12 de marzo");
        request.data = QVariant::fromValue(data);
        std::optional<core::DialogResponse> answer;
        TranscriptExcerptDialog dialog(request, [&](const core::DialogResponse &r) { answer = r; });
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("transcript-excerpt-title"))->text(), QStringLiteral("Sesión 4"));
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("transcript-excerpt-subtitle"))->text(),
                 QStringLiteral("12 de marzo"));
        QCOMPARE(dialog.chat()->params().focoOrden, std::optional<int>(14));
        QCOMPARE(dialog.chat()->params().focoToken, 1);
        QCOMPARE(dialog.chat()->params().alineacion, 0.35);
        dialog.findChild<AppButton *>(QStringLiteral("transcript-excerpt-go"))->tap();
        QVERIFY(answer && answer->confirmed);

        // Nothing loaded: the text, and "Ver en la transcripción" disabled.
        core::DialogRequest empty;
        std::optional<core::DialogResponse> second;
        TranscriptExcerptDialog none(empty, [&](const core::DialogResponse &r) { second = r; });
        QVERIFY(none.findChild<TextLine *>(QStringLiteral("transcript-excerpt-empty")));
        QCOMPARE(none.findChild<TextLine *>(QStringLiteral("transcript-excerpt-title"))->text(), QStringLiteral("Transcripción"));
        QVERIFY(!none.findChild<AppButton *>(QStringLiteral("transcript-excerpt-go"))->hasAction());
        none.findChild<AppButton *>(QStringLiteral("transcript-excerpt-close"))->tap();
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
        search->setText(QStringLiteral("TRISTE"));
        auto *chat = dialog.findChild<TranscriptChat *>();
        QCOMPARE(chat->params().turnos.size(), 1);
        QCOMPARE(chat->params().turnos.first().orden(), 2);
        search->setText(QStringLiteral("zzz"));
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("quote-picker-empty"))->text(),
                 QStringLiteral("Ningún mensaje coincide."));
        search->setText(QString());
        chat->resize(400, chat->heightForWidth(400));
        QTest::mouseClick(chat->turnWidget(2), Qt::LeftButton);
        QVERIFY(answer && answer->confirmed);
        QCOMPARE(answer->data.toInt(), 2);

        core::DialogRequest nothing;
        TranscriptQuotePickerDialog emptyDialog(nothing, [](const core::DialogResponse &) {});
        QCOMPARE(emptyDialog.findChild<TextLine *>(QStringLiteral("quote-picker-empty"))->text(),
                 QStringLiteral("Esta sesión no tiene transcripción."));
    }
};

QTEST_MAIN(TestTranscriptChat)
#include "test_transcript_chat.moc"

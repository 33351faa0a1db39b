// Screenshots of the note elements for a reviewer: the editor with a photo,
// the read-only note, the transcript chat in both styles and both transcript
// dialogs, in the light and the dark theme.
#include "fakes/fake_system_theme.h"
#include "support/geometry_check.h"
#include "support/screenshots.h"
#include "text/note_markdown.h"
#include "ui/dialogs/transcript_excerpt_dialog.h"
#include "ui/dialogs/transcript_quote_picker_dialog.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_image_objects.h"
#include "ui/widgets/notes/note_markdown_view.h"
#include "ui/widgets/notes/note_text_controller.h"
#include "ui/widgets/notes/note_toolbar.h"
#include "ui/widgets/notes/transcript_chat.h"

#include "support/run_sync.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using models::CorreccionDto;
using models::RolTurno;
using models::TurnoDto;
using testing_support::spinUntil;

namespace {

// Paints a 640 by 360 picture and returns it as a data URL, so the photo needs neither a network
// nor a file. The eight lines start at x 60 and end at 560 minus y % 90 (500 for y 60, 552 for y
// 98), which gives an uneven right edge.
QString photoAddress()
{
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, QColor(0xF3, 0xEE, 0xE2));
    gradient.setColorAt(1, QColor(0xD9, 0xCF, 0xB8));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(0x33, 0x44, 0x88), 3));
    for (int y = 60; y < 330; y += 38)
        painter.drawLine(60, y, 560 - (y % 90), y);
    // The painter has to finish before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// A turn lasts a fixed 4000 ms, so starts must be at least that far apart to avoid an overlap: in
// conversation() the turn at 97000 ends exactly where the one at 101000 begins.
TurnoDto turno(int orden, int rol, const QString &hablante, const QString &texto, qint64 inicioMs)
{
    TurnoDto::Fields f;
    f.orden = orden;
    f.rol = RolTurno(rol);
    f.hablante = hablante;
    f.texto = texto;
    f.inicioMs = inicioMs;
    f.finMs = inicioMs + 4000;
    return TurnoDto(f);
}

// Turn 14 is the one the shots build on: it is highlighted, has the correction and contains the
// searched word "triste". The numbers start at 11, so a turn's number differs from its index in
// the list.
QList<TurnoDto> conversation()
{
    return {turno(11, 1, "h0", QStringLiteral("¿Cómo estuviste esta semana con el sueño?"), 61000),
            turno(12, 2, "h1", QStringLiteral("Mejor, aunque el martes me desperté a las cuatro y no pude volver a dormir."), 66000),
            turno(13, 1, "h0", QStringLiteral("¿Qué pasó antes de acostarte ese día?"), 79000),
            turno(14, 2, "h1", QStringLiteral("Discutí con mi hermana por el tema de mamá. Me siento triste cuando pasa eso."), 84000),
            turno(15, 0, "h2", QStringLiteral("(Se escucha una voz de fondo.)"), 97000),
            turno(16, 1, "h0", QStringLiteral("Entiendo. Anotemos eso en el registro de sueño."), 101000)};
}

QList<CorreccionDto> corrections()
{
    CorreccionDto::Fields f;
    f.id = QStringLiteral("c-14");
    f.turnoOrden = 14;
    f.aplicada = true;
    f.textoOriginal = QStringLiteral("Discutí con mi hermana por el tema de mamá.");
    return {CorreccionDto(f)};
}

// Takes over the content: addWidget() makes it a child of the frame, so deleting the frame deletes
// it too. The frame has no parent and belongs to the caller. The background is read from the
// current palette during the call, so the theme must be installed before.
QWidget *inCard(QWidget *content, QSize size)
{
    auto *frame = new QWidget;
    frame->setAutoFillBackground(true);
    QPalette colours = frame->palette();
    colours.setColor(QPalette::Window, AppPalette::current().background);
    frame->setPalette(colours);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    frame->resize(size);
    return frame;
}

} // namespace

class TestNotesScreenshots : public QObject
{
    Q_OBJECT

private slots:
    // Fonts come before the first widget, because text widths and line breaks depend on them.
    // Anything but an empty list fails the setup.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void render()
    {
        QFETCH(bool, dark);
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController theme(&system);
        // Has to come before the first inCard() call, which copies the background colour of the
        // theme then current.
        theme.install();
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // Shows the widget, lets layout and painting settle, checks its geometry and saves the
        // picture under the theme's suffix. A QVERIFY that fails in here leaves only the lambda:
        // the test is marked as failed, but the later shots still run.
        auto shoot = [&](QWidget *widget, const QString &name) {
            widget->show();
            QVERIFY(QTest::qWaitForWindowExposed(widget));
            QCoreApplication::processEvents();
            QTest::qWait(30);
            QVERIFY_GEOMETRY(widget);
            QVERIFY(!testing_support::saveScreenshot(widget, name + suffix).isEmpty());
        };

        // The editor with a photo and a live reference.
        const QString markdown = QStringLiteral("**Subjetivo**\n\nRefiere dormir mejor (ver 12) pero se despierta temprano.\n\n"
                                                "![](nota-imagen:foto1)\n\n- Registro de sueño\n- Caminar por la tarde\n");
        // Declared before the widgets that point to it, so it is destroyed after them.
        NoteTextController controller(ui::markdownToDelta(markdown));
        // The marks are not part of the markdown, so "(ver 12)" gets its mark only after loading.
        ui::marcarCitas(controller);
        NoteEditor::Params params;
        params.controller = &controller;
        params.placeholder = QStringLiteral("Escribí la sección");
        // The key is the part after "nota-imagen:" in the markdown, here foto1, and not the whole
        // source.
        params.imagenUrls = {{QStringLiteral("foto1"), photoAddress()}};
        params.onCita = [](const QList<qint64> &) {};
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->addWidget(new NoteToolbar({&controller, false, [](ImageSource) {}}));
        auto *editor = new NoteEditor(params);
        // Stretch 1 gives the editor the height that the toolbar leaves.
        columnLayout->addWidget(editor, 1);
        std::unique_ptr<QWidget> editorShot(inCard(column, QSize(520, 560)));
        editorShot->show();
        // The picture must be ready before the shot, and the short pause in shoot() does not wait
        // for it. An empty list of states means that no image is known yet, so it counts as not
        // ready.
        QVERIFY(spinUntil([&] {
            const auto states = editor->images()->states();
            return !states.isEmpty() && states.first()->showsImage();
        }));
        shoot(editorShot.get(), QStringLiteral("note-editor-photo"));

        // The same note read-only.
        NoteMarkdown::Params read;
        // The markdown already ends in a line break, so the added one makes the empty line that
        // separates the bullets from the numbered list.
        read.texto = markdown + QStringLiteral("\n1. Primero\n2. Segundo\n\nDijo \"no duermo nada\" (ver 14).");
        read.imagenUrls = params.imagenUrls;
        read.onCita = [](const QList<qint64> &) {};
        auto *readView = new NoteMarkdown(read);
        std::unique_ptr<QWidget> readShot(inCard(readView, QSize(520, 720)));
        readShot->show();
        QVERIFY(spinUntil([&] {
            const auto states = readView->images()->states();
            return !states.isEmpty() && states.first()->showsImage();
        }));
        shoot(readShot.get(), QStringLiteral("note-markdown"));

        // The chat in both styles.
        for (TranscriptChatStyle style : {TranscriptChatStyle::bubbles, TranscriptChatStyle::rows}) {
            // A new chat for each style, with the same data. Turn 14 shows the highlight, the
            // correction and the search hit together.
            TranscriptChat::Params chatParams;
            chatParams.turnos = conversation();
            chatParams.resaltados = {14};
            chatParams.correcciones = corrections();
            chatParams.nombrePaciente = QStringLiteral("Martín");
            chatParams.consulta = QStringLiteral("triste");
            chatParams.estilo = style;
            auto *chat = new TranscriptChat(chatParams);
            std::unique_ptr<QWidget> chatShot(inCard(chat, QSize(560, 640)));
            shoot(chatShot.get(), style == TranscriptChatStyle::bubbles ? QStringLiteral("transcript-chat-bubbles")
                                                                        : QStringLiteral("transcript-chat-rows"));
        }

        // Both dialogs.
        TranscriptExcerptData excerpt;
        excerpt.turnos = conversation();
        // Two highlighted turns with an ordinary one, 13, between them.
        excerpt.resaltados = {12, 14};
        excerpt.correcciones = corrections();
        excerpt.nombrePaciente = QStringLiteral("Martín");
        core::DialogRequest excerptRequest;
        excerptRequest.title = QStringLiteral("Sesión 4\n12 de marzo");
        excerptRequest.data = QVariant::fromValue(excerpt);
        // The dialog is placed in the card like any other child widget. Nothing answers it, so the
        // response callback is empty.
        auto *excerptDialog = new TranscriptExcerptDialog(excerptRequest, [](const core::DialogResponse &) {});
        std::unique_ptr<QWidget> excerptShot(inCard(excerptDialog, QSize(520, 700)));
        shoot(excerptShot.get(), QStringLiteral("transcript-excerpt-dialog"));

        TranscriptQuotePickerData picker;
        picker.turnos = conversation();
        picker.nombrePaciente = QStringLiteral("Martín");
        core::DialogRequest pickerRequest;
        pickerRequest.data = QVariant::fromValue(picker);
        auto *pickerDialog = new TranscriptQuotePickerDialog(pickerRequest, [](const core::DialogResponse &) {});
        std::unique_ptr<QWidget> pickerShot(inCard(pickerDialog, QSize(520, 700)));
        shoot(pickerShot.get(), QStringLiteral("transcript-quote-picker"));
        // A search no turn matches: the short empty line under the field.
        auto *noMatch = new TranscriptQuotePickerDialog(pickerRequest, [](const core::DialogResponse &) {});
        std::unique_ptr<QWidget> noMatchShot(inCard(noMatch, QSize(520, 700)));
        // Typed before the widget is first shown, so the picture has only the filtered state. No
        // turn in conversation() contains "zzz".
        noMatch->findChild<QLineEdit *>(QStringLiteral("quote-search"))->setText(QStringLiteral("zzz"));
        shoot(noMatchShot.get(), QStringLiteral("transcript-quote-picker-no-match"));
    }
};

QTEST_MAIN(TestNotesScreenshots)
#include "test_notes_screenshots.moc"

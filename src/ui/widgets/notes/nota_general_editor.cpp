/*
 * Builds the column for writing a patient's general note: a capture bar, a bordered box with
 * formatting strip, editor and word count, and two explanatory rows below. The widget keeps no
 * note text of its own; text, busy state and labels come from the NotaGeneralEditing passed in,
 * whose controller is shared by toolbar and editor. State flows one way through refresh(), which
 * the constructor runs once at the end and which has to be called again after each change. Focus
 * travels the other way, from the editor's callback to enfocarNota(). The hint over the empty
 * editor lies outside any layout set up here, so it is positioned by hand.
 */
#include "ui/widgets/notes/nota_general_editor.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/nota_capture_bar.h"
#include "ui/widgets/notes/nota_general_editing.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_toolbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A blank or whitespace-only name becomes "el paciente", so the sentences built around it still
// read well: "   " gives "… sobre el paciente."
QString displayName(const QString &nombre)
{
    const QString trimmed = nombre.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("el paciente") : trimmed;
}

// A rounded box on a palette colour with an optional border.
class Box : public QWidget
{
public:
    Box(PaletteRole fill, QWidget *parent) : QWidget(parent), _fill(fill) {}
    // Passing nullopt removes the outline. The update() is needed because painting reads these
    // fields only on the next paint event.
    void setBorder(std::optional<PaletteRole> role, double width)
    {
        _border = role;
        _width = width;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(palette.color(_fill));
        painter.setPen(_border ? QPen(palette.color(*_border), _width) : Qt::NoPen);
        // A pen is centred on its path, so half the stroke would fall outside the widget and be
        // clipped. Moving the path in by half the width keeps it whole: a 1.5 border insets each
        // side by 0.75.
        const double inset = _border ? _width / 2 : 0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 16, 16);
    }

private:
    PaletteRole _fill;
    std::optional<PaletteRole> _border;
    double _width = 1;
};

class IconLabel final : public QWidget
{
public:
    IconLabel(char16_t icon, PaletteRole colour, int size, QWidget *parent) : QWidget(parent), _icon(icon), _colour(colour)
    {
        setFixedSize(size, size);
        // Clicks pass through the icon to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AppIcon(_icon).paint(painter, QRectF(rect()), width() - 2, AppPalette::current().color(_colour));
    }

private:
    char16_t _icon;
    PaletteRole _colour;
};

} // namespace

// The header only forward-declares this nested class, which lets the box derive from the
// file-local Box without exposing it there.
class NotaGeneralEditor::EditingBox final : public Box
{
public:
    explicit EditingBox(QWidget *parent) : Box(PaletteRole::surface, parent) {}
};

QString NotaGeneralEditor::hint()
{
    QStringList lines{QStringLiteral("O escribe aquí lo que sepas, por ejemplo:")};
    for (const QString &apartado : NotaGeneralEditing::apartadosSugeridos())
        lines.append(QStringLiteral("•  ") + apartado);
    return lines.join(u'\n');
}

// The controller is read from editing here and handed to toolbar and editor; refresh() doesn't
// hand them another one. Every child pointer must be set before the closing refresh(), which
// dereferences them.
NotaGeneralEditor::NotaGeneralEditor(NotaGeneralEditing &editing, QString nombrePaciente, QWidget *parent)
    : QWidget(parent), _editing(&editing)
{
    setObjectName(QStringLiteral("nota-general-editor"));
    const QString name = displayName(nombrePaciente);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *lead = new TextLine(QStringLiteral("No hace falta escribir"), AppTextStyles::titleSm(), PaletteRole::text, this);
    column->addWidget(lead);
    column->addWidget(new TextLine(QStringLiteral("Saca una foto de tus notas en papel o cuenta en voz alta lo que sabes de ")
                                       + name + QStringLiteral(". Lo pasamos a texto por ti."),
                                   AppTextStyles::body(), PaletteRole::textMuted, this));
    _capture = new NotaCaptureBar(editing, QStringLiteral("nuevo-paciente-dictar"), false, this);
    column->addWidget(_capture);

    _box = new EditingBox(this);
    _box->setObjectName(QStringLiteral("nota-general-box"));
    auto *boxColumn = new QVBoxLayout(_box);
    boxColumn->setContentsMargins(2, 2, 2, 8);
    boxColumn->setSpacing(0);
    auto *strip = new QScrollArea(_box);
    strip->setObjectName(QStringLiteral("nota-general-toolbar-strip"));
    // Tab goes to the toolbar's buttons, not to the strip that holds them.
    strip->setFocusPolicy(Qt::NoFocus);
    strip->setFrameShape(QFrame::NoFrame);
    // The toolbar fills the strip when there is room and scrolls sideways once its minimum width
    // exceeds the viewport.
    strip->setWidgetResizable(true);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(44);
    strip->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below takes ownership of it.
    _toolbar = new NoteToolbar({editing.notaController(), false, {}});
    _toolbar->setAutoFillBackground(false);
    strip->setWidget(_toolbar);
    _toolbarStrip = strip;
    boxColumn->addWidget(strip);
    auto *rule = new Box(PaletteRole::border, _box);
    rule->setFixedHeight(1);
    boxColumn->addWidget(rule);

    // The callback is stored with the editor and may run after the editing object is gone. The
    // QPointer turns null then, so a late focus does nothing.
    QPointer<NotaGeneralEditing> guard(&editing);
    NoteEditor::Params params;
    params.controller = editing.notaController();
    params.label = QStringLiteral("Nota general");
    params.onFocus = [guard] {
        if (guard)
            guard->enfocarNota();
    };
    _editor = new NoteEditor(params, _box);
    _editor->setObjectName(QStringLiteral("nuevo-paciente-nota"));
    _editor->setMinimumEditorHeight(kMinEditorHeight);
    _editor->setContentsMargins(12, 8, 12, 0);
    boxColumn->addWidget(_editor, 1);
    // A child of the editor but in no layout here, so placeHint() sets its geometry. It ignores
    // the mouse so that a click on the hint reaches the editor under it.
    _hint = new TextLine(hint(), AppTextStyles::bodyLg(), PaletteRole::textMuted, _editor);
    _hint->setObjectName(QStringLiteral("nota-general-hint"));
    _hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Lets eventFilter() see the editor's resizes, which would otherwise leave the hint at its old
    // width.
    _editor->installEventFilter(this);
    _words = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted, _box);
    _words->setObjectName(QStringLiteral("nota-general-palabras"));
    _words->setAlignment(Qt::AlignRight);
    auto *wordsRow = new QHBoxLayout;
    wordsRow->setContentsMargins(14, 0, 14, 0);
    wordsRow->addWidget(_words);
    boxColumn->addLayout(wordsRow);
    column->addWidget(_box);

    auto *ai = new Box(PaletteRole::aiSoft, this);
    auto *aiRow = new QHBoxLayout(ai);
    aiRow->setContentsMargins(14, 12, 14, 12);
    aiRow->setSpacing(10);
    aiRow->addWidget(new IconLabel(LucideIcons::sparkles, PaletteRole::ai, 18, ai), 0, Qt::AlignTop);
    aiRow->addWidget(new TextLine(QStringLiteral("Queda al inicio de su línea de tiempo. Se usa al escribir las notas de cada "
                                                 "sesión y para responder tus preguntas sobre ")
                                      + name + u'.',
                                  AppTextStyles::body(), PaletteRole::text, ai),
                     1);
    column->addWidget(ai);

    auto *privacy = new QHBoxLayout;
    privacy->setSpacing(6);
    privacy->addWidget(new IconLabel(LucideIcons::lock, PaletteRole::textMuted, 14, this));
    privacy->addWidget(new TextLine(QStringLiteral("Solo tú puedes ver esta nota."), AppTextStyles::caption(),
                                    PaletteRole::textMuted, this),
                       1);
    column->addLayout(privacy);
    refresh();
}

// Safe to repeat, since it only copies current state into the widgets. Once the editing object has
// been destroyed it returns early and the last state stays on screen.
void NotaGeneralEditor::refresh()
{
    if (!_editing)
        return;
    NotaGeneralEditing *editing = _editing;
    _capture->refresh();
    _box->setBorder(editing->dictando() ? PaletteRole::danger : PaletteRole::border, editing->dictando() ? 1.5 : 1.0);
    // Formatting is locked through all three phases: recording, processing the dictation and
    // transcribing handwritten notes. Disabling the strip also disables the toolbar inside it.
    const bool locked = editing->dictando() || editing->procesandoDictado() || editing->transcribiendoNotas();
    _toolbarStrip->setEnabled(!locked);
    // Visibility comes before placeHint(), which skips a hidden hint; in the opposite order a hint
    // that has just reappeared would keep stale geometry.
    _hint->setVisible(editing->notaVacia());
    placeHint();
    const QString words = editing->palabrasLabel();
    _words->setText(words);
    _words->setVisible(!words.isEmpty());
}

bool NotaGeneralEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The editor already has its new size when this event arrives, so placeHint() can read width()
    // directly. The event is then passed on, not consumed.
    if (watched == _editor && event->type() == QEvent::Resize)
        placeHint();
    return QWidget::eventFilter(watched, event);
}

void NotaGeneralEditor::placeHint()
{
    // isVisible() is also false while an ancestor is not shown, so a call at that stage leaves the
    // geometry untouched.
    if (!_hint->isVisible())
        return;
    // Leaves 16 px on each side, with a floor of 40 for very narrow editors: a width of 400 gives
    // 368, while 60 gives 40 rather than 28. The height is then computed for that width so wrapped
    // lines fit.
    const int width = std::max(40, _editor->width() - 32);
    _hint->setGeometry(16, 12, width, _hint->heightForWidth(width));
    _hint->raise();
}

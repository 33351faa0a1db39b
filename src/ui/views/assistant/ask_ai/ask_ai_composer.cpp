/*
 * Keeps the question field and the view model's draft holding the same text: an edit on either
 * side is copied to the other, and _syncing stops the copy from echoing back. Enter and the send
 * button both hand over to sendDraft() without passing a text, while a suggestion chip asks its
 * own text and leaves the draft out of it. The chips are made once in the constructor; refresh()
 * updates only the placeholder and the look of the send button. The event filter gives the wheel
 * over the chips and a plain Enter in the field their special meaning.
 */
#include "ui/views/assistant/ask_ai/ask_ai_composer.h"

#include "core/async.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/button_look.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/key_hint.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTextBlock>
#include <QToolButton>

namespace {

// The question field: its smallest size is the height it is given.
class QuestionField : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;
    // fitHeight() fixes the height, so the minimum height is the wanted one; returning it here
    // replaces the taller hints of a plain text edit, which would make a one-line field impossible
    // to lay out tightly.
    QSize minimumSizeHint() const override { return {80, minimumHeight()}; }
    QSize sizeHint() const override { return {240, minimumHeight()}; }
};

// A square button of a fixed size.
class SquareButton : public QToolButton
{
public:
    using QToolButton::QToolButton;
    // Both hints repeat the size set with setFixedSize(), so neither the font nor the style
    // sheet's padding can ask the layout for another one.
    QSize minimumSizeHint() const override { return minimumSize(); }
    QSize sizeHint() const override { return minimumSize(); }
};

// Writes the colour as #AARRGGBB, a form style sheets accept, so a translucent palette colour
// keeps its alpha.
QString css(PaletteRole role)
{
    return AppPalette::current().color(role).name(QColor::HexArgb);
}

} // namespace

AskAiComposer::AskAiComposer(AskAiViewModel *model, bool desktop, QWidget *parent)
    : QWidget(parent), _model(model), _desktop(desktop)
{
    setObjectName(QStringLiteral("ask-ai-composer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(desktop ? 16 : 0, desktop ? 12 : 0, desktop ? 16 : 0, desktop ? 12 : 0);
    column->setSpacing(10);

    // The suggestions scroll sideways in a row of their own, so the composer
    // fits the narrowest window whatever their texts.
    auto *chipRow = new QWidget;
    chipRow->setObjectName(QStringLiteral("ask-ai-suggestions"));
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const QString &suggestion : model->suggestions()) {
        auto *chip = new QPushButton(suggestion, chipRow);
        chip->setObjectName(QStringLiteral("ask-ai-suggestion"));
        // A pill of the secondary look.
        ButtonLook::apply(chip, ButtonLook::secondary);
        // Half of the 36 px height, which makes the ends fully round. The style sheet below
        // repeats the 18, so the height and both radii have to change together.
        chip->setProperty(ButtonLook::kRingRadiusProperty, 18);
        chip->setFont(desktop ? AppTextStyles::label().font() : AppTextStyles::sans(600, 14, 20).font());
        chip->setFixedHeight(36);
        chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:18px;"
                                           "padding:0 14px;}")
                                .arg(css(PaletteRole::surface), css(PaletteRole::text), css(PaletteRole::border)));
        // The text is captured by copy: the loop variable is only a reference into the suggestion
        // list and is gone when the chip is clicked.
        connect(chip, &QPushButton::clicked, this,
                [this, suggestion] { core::spawn(_model->ask(suggestion), "AskAiComposer.suggestion"); });
        chips->addWidget(chip);
    }
    auto *chipScroll = new AppScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("ask-ai-suggestions-scroll"));
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its natural width instead of being squeezed to the viewport, which is what
    // lets it scroll. It therefore has to be given its size explicitly, by adjustSize() below.
    chipScroll->setWidgetResizable(false);
    chipScroll->setContent(chipRow);
    chipRow->adjustSize();
    // Room under the chips for the thin bar that shows when they do not fit.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 8);
    // Ignored drops the width the row would ask for, so long suggestions scroll rather than widen
    // the page.
    chipScroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _chipScroll = chipScroll;
    // The wheel reaches the viewport before the scroll area, so both are watched and eventFilter()
    // accepts either one.
    chipScroll->installEventFilter(this);
    chipScroll->viewport()->installEventFilter(this);
    column->addWidget(chipScroll);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("ask-ai-input-box"));
    // Selected by object name, so the border and fill stay on the box and do not pass down to the
    // field and button inside it.
    box->setStyleSheet(QStringLiteral("#ask-ai-input-box{background:%1;border:1.5px solid %2;border-radius:14px;}")
                           .arg(css(PaletteRole::surface), css(PaletteRole::ai)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    _field = new QuestionField(box);
    _field->setObjectName(QStringLiteral("ask-ai-input"));
    _field->setAccessibleName(QStringLiteral("Tu pregunta"));
    _field->setFrameShape(QFrame::NoFrame);
    _field->setFont(AppTextStyles::bodyMd().font());
    _field->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;border:none;color:%1;}").arg(css(PaletteRole::text)));
    // Tab moves on to the next control instead of typing a tab character, so keyboard users can
    // leave the field.
    _field->setTabChangesFocus(true);
    // Filled before textChanged is connected, so this first copy is not written back to the draft.
    _field->setPlainText(model->draft()->text());
    _field->installEventFilter(this);
    connect(_field, &QPlainTextEdit::textChanged, this, [this] {
        if (_syncing)
            return;
        // Without the flag, the draft's own change signal would call setPlainText() on the field
        // during typing, which resets the cursor and the undo history.
        _syncing = true;
        _model->draft()->setText(_field->toPlainText());
        _syncing = false;
        fitHeight();
    });
    connect(model->draft(), &TextController::textChanged, this, [this](const QString &text) {
        // Takes over changes made to the draft from elsewhere. Equal text is skipped, because
        // setting it again would still move the cursor to the start.
        if (_syncing || text == _field->toPlainText())
            return;
        _syncing = true;
        _field->setPlainText(text);
        _syncing = false;
        // Needed here as well: the field's own handler returned early while _syncing was set and
        // did not adjust the height.
        fitHeight();
    });
    row->addWidget(_field, 1, Qt::AlignBottom);
    _send = new SquareButton(box);
    _send->setObjectName(QStringLiteral("ask-ai-send"));
    _send->setAccessibleName(desktop ? QStringLiteral("Enviar pregunta") : QStringLiteral("Enviar"));
    _send->setToolTip(QStringLiteral("Enviar"));
    _send->setFont(QFont(AppFonts::iconFamily(), 18));
    _send->setText(QString(QChar(LucideIcons::send)));
    _send->setFixedSize(desktop ? 40 : 52, desktop ? 40 : 52);
    ButtonLook::apply(_send, ButtonLook::icon);
    _send->setProperty(ButtonLook::kRingRadiusProperty, 12);
    connect(_send, &QToolButton::clicked, this, [this] {
        if (!_model->asking())
            core::spawn(_model->sendDraft(), "AskAiComposer.send");
    });
    // Aligned to the bottom, so the button stays beside the last line as the field grows.
    row->addWidget(_send, 0, Qt::AlignBottom);
    column->addWidget(box);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(12);
    auto *caption = new TextLine(QStringLiteral("Halvora puede equivocarse. Verifica en la sesión citada."),
                                 AppTextStyles::caption(), PaletteRole::textMuted, this);
    caption->setObjectName(QStringLiteral("ask-ai-caption"));
    if (desktop) {
        foot->addWidget(caption, 1);
        foot->addWidget(new KeyHint({{QStringLiteral("↵")}, QStringLiteral("enviar")}, this));
        foot->addWidget(new KeyHint({{QStringLiteral("⇧"), QStringLiteral("↵")}, QStringLiteral("nueva línea")}, this));
    } else {
        foot->addStretch(1);
        foot->addWidget(caption);
        foot->addStretch(1);
    }
    column->addLayout(foot);
    fitHeight();
    refresh();
}

// Counts text blocks, which are the parts between line breaks, not the rows a long line wraps
// into. On the desktop one line still gets the height of two; eight lines get the height of six
// and the field scrolls.
void AskAiComposer::fitHeight()
{
    const QFontMetrics metrics(_field->font());
    const int lines = std::clamp(int(_field->document()->blockCount()), _desktop ? 2 : 1, 6);
    // Document margin and frame count on both sides, plus 4 spare pixels. With Qt's default
    // document margin of 4 and no frame that is 8 + 0 + 4 = 12.
    const int margins = int(2 * _field->document()->documentMargin()) + _field->frameWidth() * 2 + 4;
    _field->setFixedHeight(lines * metrics.lineSpacing() + margins);
}

void AskAiComposer::refresh()
{
    const QString first = _model->patientFirstName();
    _field->setPlaceholderText(_desktop ? (first.isEmpty() ? QStringLiteral("Tu pregunta")
                                                           : QStringLiteral("Tu pregunta sobre ") + first)
                                        : QStringLiteral("Pregunta sobre el historial…"));
    // The button is recoloured rather than disabled, so it keeps the keyboard focus; the click
    // handler is what ignores the press.
    const bool asking = _model->asking();
    _send->setProperty("muted", asking);
    _send->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:%2;border:none;border-radius:12px;}")
                             .arg(css(asking ? PaletteRole::surfaceMuted : PaletteRole::ai),
                                  css(asking ? PaletteRole::textMuted : PaletteRole::onAi)));
}

bool AskAiComposer::eventFilter(QObject *watched, QEvent *event)
{
    // An ordinary mouse wheel moves the suggestions sideways.
    if (_chipScroll && (watched == _chipScroll || watched == _chipScroll->viewport()) && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // Only a purely vertical turn is redirected; a movement with a sideways part goes on to
        // the scroll area's own handling.
        if (delta.y() != 0 && delta.x() == 0) {
            QScrollBar *bar = _chipScroll->horizontalScrollBar();
            // One notch down reports -120, so the row moves 60 px to the right. The scroll bar
            // limits the value to its range at both ends.
            bar->setValue(bar->value() - delta.y() / 2);
            return true;
        }
    }
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The mask leaves out the keypad modifier, which Qt sets for the keypad's Enter; without
        // it that key would not compare equal to NoModifier and would break the line.
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            core::spawn(_model->sendDraft(), "AskAiComposer.enter");
            // Consuming the key keeps the line break out of the field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

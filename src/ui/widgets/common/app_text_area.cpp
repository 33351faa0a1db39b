/*
 * Wraps a line edit or a text edit, chosen once from maxLines, and fits its height to its text.
 * What the user types passes through onEdited, which filters it and then tells the controller and
 * onChanged; text set by code goes through setText, which reports nothing. _updating marks changes
 * the field makes itself, so that the text edit's textChanged does not take them for typing.
 * _lastText holds the last accepted text, which the filters receive as the text before the edit.
 */
#include "ui/widgets/common/app_text_area.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The field fits its editor to the lines it shows; the text editor's own
// smallest size (three lines) would claim more than a two-line field has.
class FittedTextEdit final : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;
    QSize minimumSizeHint() const override { return QSize(QTextEdit::minimumSizeHint().width(), 0); }
};

// The one-line editor's own smallest height adds a margin above and below the
// font's height, a pixel more than the field's line: it asks for no more than
// that line, where its text sits centred.
class FittedLineEdit final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QSize minimumSizeHint() const override
    {
        const QSize hint = QLineEdit::minimumSizeHint();
        return QSize(hint.width(), qMin(hint.height(), int(std::ceil(AppTextArea::kLineHeight))));
    }
};

AppTextStyle fieldStyle()
{
    return AppTextStyles::sans(500, 16, 24);
}

} // namespace

// _singleLine reads _params after the move into it, which works because _params is declared first
// in the class.
AppTextArea::AppTextArea(Params params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _singleLine(_params.maxLines && *_params.maxLines == 1)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    _label = new TextLine(QString(), AppTextStyles::body().withWeight(700), PaletteRole::text, this);
    _label->setObjectName(QStringLiteral("app-text-area-label"));
    column->addWidget(_label);

    QWidget *editor;
    if (_singleLine) {
        _line = new FittedLineEdit;
        _line->setFont(fieldStyle().font());
        connect(_line, &QLineEdit::textEdited, this, &AppTextArea::onEdited);
        connect(_line, &QLineEdit::returnPressed, this, &AppTextArea::submit);
        editor = _line;
    } else {
        _text = new FittedTextEdit;
        _text->setAcceptRichText(false);
        _text->setFont(fieldStyle().font());
        _text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        _text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _text->setTabChangesFocus(true);
        _text->installEventFilter(this);
        // Fires for changes made by code too, so only the report is guarded. applyLineHeight can
        // raise the signal again from inside; that second pass finds nothing left to format and
        // ends.
        connect(_text, &QTextEdit::textChanged, this, [this] {
            if (!_updating)
                onEdited(_text->toPlainText());
            applyLineHeight();
            fitHeight();
        });
        // Wrapping changes with the width: refit when the layout does.
        connect(_text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
        editor = _text;
    }
    editor->setObjectName(QStringLiteral("app-text-area-field"));
    _frame = new InputFrame(editor, this);
    column->addWidget(_frame);

    _footnote = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _footnote->setObjectName(QStringLiteral("app-text-area-footnote"));
    column->addWidget(_footnote);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // A controller's text wins over initialValue, which is read only here: a later setParams with
    // another initialValue does not change the text.
    const QString initial = _params.controller ? _params.controller->text() : _params.initialValue;
    _updating = true;
    if (_line)
        _line->setText(initial);
    else
        _text->setPlainText(initial);
    _updating = false;
    _lastText = initial;
    applyParams();
    applyLineHeight();
}

AppTextArea::~AppTextArea() = default;

AppTextStyle AppTextArea::textStyle()
{
    return fieldStyle();
}

void AppTextArea::setParams(Params params)
{
    _params = std::move(params);
    applyParams();
}

void AppTextArea::applyParams()
{
    _label->setText(_params.label);
    _footnote->setText(_params.footnote);
    // The field alone unless a label or footnote is given.
    _label->setVisible(!_params.label.isEmpty());
    _footnote->setVisible(!_params.footnote.isEmpty());
    if (_line)
        _line->setPlaceholderText(_params.hint);
    else
        _text->setPlaceholderText(_params.hint);
    // Named by its label, else its placeholder, else its caption.
    if (!_params.label.isEmpty())
        editor()->setAccessibleName(_params.label);
    else if (!_params.hint.isEmpty())
        editor()->setAccessibleName(_params.hint);
    else if (!_params.footnote.isEmpty())
        editor()->setAccessibleName(_params.footnote);
    bindController(_params.controller);
    fitHeight();
}

// Moves the field to another controller, or to none. A new controller's text replaces the field's
// where they differ; with null the text stays as it is.
void AppTextArea::bindController(TextController *controller)
{
    if (controller == _controller)
        return;
    if (_controller)
        disconnect(_controller, nullptr, this, nullptr);
    _controller = controller;
    if (!_controller)
        return;
    if (_controller->text() != text())
        setText(_controller->text());
    // The comparison ends the round trip: text that onEdited has just sent to the controller is
    // already in the field when it comes back.
    connect(_controller, &TextController::textChanged, this, [this](const QString &value) {
        if (value != text())
            setText(value);
    });
}

bool AppTextArea::isSingleLine() const
{
    return _singleLine;
}

// Lowered to maxLines where the two conflict: minLines 3 with maxLines 2 gives 2.
int AppTextArea::effectiveMinLines() const
{
    if (_singleLine)
        return 1;
    int minLines = qMax(1, _params.minLines);
    if (_params.maxLines)
        minLines = qMin(minLines, *_params.maxLines);
    return minLines;
}

QWidget *AppTextArea::editor() const
{
    return _line ? static_cast<QWidget *>(_line) : static_cast<QWidget *>(_text);
}

QString AppTextArea::text() const
{
    return _line ? _line->text() : _text->toPlainText();
}

// For text set by code: the filters are not run, and neither onChanged nor the controller is told.
// Equal text returns early, so the caret stays where it is.
void AppTextArea::setText(const QString &value)
{
    if (value == text())
        return;
    _updating = true;
    if (_line) {
        _line->setText(value);
    } else {
        _text->setPlainText(value);
        QTextCursor cursor = _text->textCursor();
        cursor.movePosition(QTextCursor::End);
        _text->setTextCursor(cursor);
    }
    _updating = false;
    _lastText = value;
    applyLineHeight();
    fitHeight();
}

void AppTextArea::onEdited(const QString &edited)
{
    QString accepted = edited;
    for (const InputFilter &filter : std::as_const(_params.inputFormatters)) {
        if (filter)
            accepted = filter(_lastText, accepted);
    }
    if (accepted != edited) {
        // Put back what the filters keep; the caret goes to the end of it.
        _updating = true;
        if (_line) {
            // The caret moves back by as many characters as the filters removed: "a" typed after
            // the 2 of "123" gives "12a3" with the caret at 3; if they keep "123", 3 - (4 - 3)
            // puts it back at 2. It is read before setText, which moves the caret to the end.
            const int caret = qMin(_line->cursorPosition() - int(edited.size() - accepted.size()), int(accepted.size()));
            _line->setText(accepted);
            _line->setCursorPosition(qMax(0, caret));
        } else {
            _text->setPlainText(accepted);
            QTextCursor cursor = _text->textCursor();
            cursor.movePosition(QTextCursor::End);
            _text->setTextCursor(cursor);
        }
        _updating = false;
    }
    // An edit the filters undid entirely is no change, so nobody is told.
    if (accepted == _lastText)
        return;
    // Set before the callbacks, so that a setText made from one of them is not overwritten
    // afterwards.
    _lastText = accepted;
    if (_controller)
        _controller->setText(accepted);
    if (_params.onChanged)
        _params.onChanged(accepted);
}

void AppTextArea::submit()
{
    if (_params.onSubmitted)
        _params.onSubmitted(text());
}

// Installed on the text edit only; a line edit submits through returnPressed whatever
// textInputAction says. Returning true keeps the key from the editor, so sending adds no line
// break.
bool AppTextArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _text && event->type() == QEvent::KeyPress && _params.textInputAction == InputAction::send) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & Qt::ShiftModifier)) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives each paragraph the fixed line height that fitHeight counts with. The scan comes first
// because a format change can raise the document's signals again: formatting only when some block
// differs lets that end.
void AppTextArea::applyLineHeight()
{
    if (!_text)
        return;
    QTextDocument *document = _text->document();
    bool needed = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() != QTextBlockFormat::FixedHeight || format.lineHeight() != kLineHeight) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return;
    // Restored at the end rather than cleared, as this can run inside setText or onEdited while
    // they hold the flag.
    const bool wasUpdating = _updating;
    _updating = true;
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
    document->setUndoRedoEnabled(undo);
    _updating = wasUpdating;
}

// Counts wrapped lines, not paragraphs; a block not laid out yet counts as one. With minLines 2
// and maxLines 5, one line of text gives 2 and seven give 5, the rest reached by scrolling.
int AppTextArea::visibleLines() const
{
    if (_singleLine)
        return 1;
    int lines = 0;
    QTextDocument *document = _text->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    lines = qMax(lines, effectiveMinLines());
    if (_params.maxLines)
        lines = qMin(lines, qMax(1, *_params.maxLines));
    return lines;
}

void AppTextArea::fitHeight()
{
    // The text edit's signals are connected before the frame is made, so a call can come during
    // construction.
    if (!_frame)
        return;
    const int lines = visibleLines();
    // Five lines give an editor 120 px high; the frame adds its padding above and below.
    const int fieldHeight = int(std::ceil(lines * kLineHeight));
    editor()->setFixedHeight(fieldHeight);
    _frame->setFixedHeight(fieldHeight + 2 * InputFrame::kPaddingV);
    updateGeometry();
}

void AppTextArea::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asks the editor rather than _params, so a name set on it directly counts as well.
    if (editor()->accessibleName().isEmpty())
        qWarning().noquote() << QStringLiteral("A text field without a label or placeholder, which no screen reader can "
                                               "name:")
                             << (parentWidget() ? parentWidget()->objectName() : QString()) << objectName();
}

#include "moc_app_text_area.cpp"


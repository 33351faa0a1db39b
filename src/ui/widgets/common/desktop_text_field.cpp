/*
 * Wraps a QLineEdit for one line or a QTextEdit for several, chosen once in the constructor; the
 * other pointer stays null and later methods branch on that. An edit passes from the editor's
 * textChanged signal to edited and on to onChanged; with several lines, the line height is applied
 * before and the field's height after. Two flags cut this path short: _applying while the field
 * formats its own document, _settingText while setText runs. The height is always a fixed one,
 * worked out again on edits, document size changes and resizes.
 */
#include "ui/widgets/common/desktop_text_field.h"

#include "ui/widgets/common/phone_input.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/text_line.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The field fits its editor to the lines it shows, one of them included; the
// text editor's own smallest size (three lines) would claim more.
class FittedTextEdit final : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;
    // A zero height lets the fixed height of the field decide; the width stays the editor's own.
    QSize minimumSizeHint() const override { return QSize(QTextEdit::minimumSizeHint().width(), 0); }
};

} // namespace

DesktopTextField::DesktopTextField(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("desktop-text-field"));
    // At least one line, and no more than the maximum: 5 with a maximum of 3 becomes 3. A maximum
    // below 1 sets no limit, and the field then counts as multi-line.
    _params.minLines = qMax(1, _params.minLines);
    if (_params.maxLines >= 1)
        _params.minLines = qMin(_params.minLines, _params.maxLines);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(contentPadding());
    layout->setSpacing(0);
    const QFont font = textStyle().font();
    QWidget *editor = nullptr;
    if (!isMultiLine()) {
        _line = new QLineEdit(this);
        _line->setFont(font);
        _line->setText(_params.initialValue);
        _line->setPlaceholderText(_params.hint);
        _line->setReadOnly(_params.readOnly);
        if (inputKind() == InputKind::phone)
            acceptPhoneOnly(_line);
        // Connected after the initial text is set, so that the initial value is not reported as a
        // change.
        connect(_line, &QLineEdit::textChanged, this, &DesktopTextField::edited);
        editor = _line;
    } else {
        _text = new FittedTextEdit(this);
        _text->setAcceptRichText(false);
        _text->setFont(font);
        _text->setTabChangesFocus(true);
        _text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _text->setPlainText(_params.initialValue);
        _text->setPlaceholderText(_params.hint);
        _text->setReadOnly(_params.readOnly);
        connect(_text, &QTextEdit::textChanged, this, [this] {
            // applyLineHeight changes the document, which can raise this signal again; without the
            // guard the handler would re-enter itself and report one edit twice.
            if (_applying)
                return;
            applyLineHeight();
            edited(_text->toPlainText());
            fitHeight();
        });
        connect(_text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
        editor = _text;
        // The initial text was set before the handler was connected, so its line height is applied
        // here.
        applyLineHeight();
    }
    editor->setObjectName(QStringLiteral("desktop-text-field-editor"));
    InputFrame::makeBare(editor);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, AppPalette::current().text);
    palette.setColor(QPalette::PlaceholderText, AppPalette::current().textMuted);
    editor->setPalette(palette);
    applyAccessibleName();
    editor->installEventFilter(this);
    setFocusProxy(editor);
    setCursor(Qt::IBeamCursor);
    layout->addWidget(editor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fitHeight();
}

void DesktopTextField::setLabel(const QString &label)
{
    _label = label;
    applyAccessibleName();
}

QString DesktopTextField::labelAbove() const
{
    // The text line or label laid out right before the field in its column.
    QWidget *parent = parentWidget();
    QLayout *layout = parent ? parent->layout() : nullptr;
    if (!layout)
        return {};
    const int index = layout->indexOf(const_cast<DesktopTextField *>(this));
    // The index is -1 when the field is not directly in its parent's layout and 0 when it comes
    // first; neither has a widget before it. A spacer or nested layout before the field gives a
    // null widget, which both casts below let through as no label.
    QWidget *before = index > 0 && layout->itemAt(index - 1) ? layout->itemAt(index - 1)->widget() : nullptr;
    if (auto *line = qobject_cast<TextLine *>(before))
        return line->displayText().simplified();
    if (auto *label = qobject_cast<QLabel *>(before))
        return label->text().simplified();
    return {};
}

void DesktopTextField::applyAccessibleName()
{
    // A screen reader names the field by what the person reads beside it:
    // the screen's own words, its label (given, or the one laid out above
    // it), else its placeholder.
    QString name = _params.semanticLabel;
    if (name.isEmpty())
        name = _label;
    if (name.isEmpty())
        name = labelAbove();
    if (name.isEmpty())
        name = _params.hint;
    editor()->setAccessibleName(name);
}

void DesktopTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Worked out again because in the constructor the field is not yet in its column, so a label
    // above it could not be found.
    applyAccessibleName();
    if (editor()->accessibleName().isEmpty())
        qWarning().noquote() << QStringLiteral("A text field without a label or placeholder, which no screen reader can "
                                               "name:")
                             << (parentWidget() ? parentWidget()->objectName() : QString()) << objectName();
}

QWidget *DesktopTextField::editor() const
{
    return _line ? static_cast<QWidget *>(_line) : static_cast<QWidget *>(_text);
}

QString DesktopTextField::text() const
{
    return _line ? _line->text() : _text->toPlainText();
}

DesktopTextField::InputKind DesktopTextField::inputKind() const
{
    // A given keyboard type wins over the number of lines: a multi-line field with the text type
    // is of kind text, not multiline.
    if (_params.keyboardType) {
        switch (*_params.keyboardType) {
        case KeyboardType::text:
            return InputKind::text;
        case KeyboardType::phone:
            return InputKind::phone;
        case KeyboardType::emailAddress:
            return InputKind::emailAddress;
        case KeyboardType::number:
            return InputKind::number;
        case KeyboardType::decimalNumber:
            return InputKind::decimalNumber;
        }
    }
    return isMultiLine() ? InputKind::multiline : InputKind::text;
}

bool DesktopTextField::capitalizesSentences() const
{
    const InputKind kind = inputKind();
    return kind != InputKind::number && kind != InputKind::decimalNumber;
}

AppTextStyle DesktopTextField::textStyle() const
{
    return _params.compact ? AppDesktopText::body() : AppTextStyles::sans(500, 15, 22);
}

QMargins DesktopTextField::contentPadding() const
{
    if (_params.compact)
        return QMargins(12, 9, 12, 9);
    const int vertical = isMultiLine() ? 10 : 11;
    return QMargins(14, vertical, 14, vertical);
}

bool DesktopTextField::hasEditorFocus() const
{
    const QWidget *field = editor();
    return field && field->hasFocus();
}

void DesktopTextField::setText(const QString &value)
{
    if (value == text())
        return;
    // Silences edited for the rest of this method and resets itself on either return. The
    // multi-line handler still runs, so the new text gets its line height and the field its new
    // size.
    const QScopedValueRollback<bool> setting(_settingText, true);
    if (_line) {
        _line->setText(value);
        return;
    }
    _text->setPlainText(value);
    // setPlainText leaves the caret at the start; moving it to the end matches what QLineEdit does
    // in setText.
    QTextCursor cursor = _text->textCursor();
    cursor.movePosition(QTextCursor::End);
    _text->setTextCursor(cursor);
}

void DesktopTextField::edited(const QString &text)
{
    // A read-only field reports nothing, nor a value shown by `setText`.
    if (_params.readOnly || !_params.onChanged || _settingText)
        return;
    _params.onChanged(text);
}

void DesktopTextField::applyLineHeight()
{
    if (!_text)
        return;
    QTextDocument *document = _text->document();
    const double lineHeight = textStyle().lineHeight();
    // Looked up first because the rewrite below clears the undo history. A new paragraph made
    // while typing inherits the format of the one before, so ordinary edits stop here.
    bool needed = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() != QTextBlockFormat::FixedHeight || format.lineHeight() != lineHeight) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return;
    _applying = true;
    const bool undo = document->isUndoRedoEnabled();
    // The formatting must not become a step that the person can undo.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
    document->setUndoRedoEnabled(undo);
    _applying = false;
}

int DesktopTextField::visibleLines() const
{
    if (!_text)
        return 1;
    const double lineHeight = textStyle().lineHeight();
    const double documentHeight = _text->document()->documentLayout()->documentSize().height();
    // The laid-out height counts wrapped lines too: 66 at a line height of 22 gives 3. An empty
    // document still counts as one line.
    const int lines = qMax(1, int(std::lround(documentHeight / lineHeight)));
    const int maximum = _params.maxLines >= 1 ? _params.maxLines : lines;
    // With 2 to 5 lines, seven lines show as 5 and one as 2. Without a maximum the limit is the
    // line count itself; the inner qMax lifts it to the minimum, since qBound needs its upper
    // bound not to be below the lower one.
    return qBound(_params.minLines, lines, qMax(_params.minLines, maximum));
}

int DesktopTextField::fieldHeight() const
{
    const QMargins padding = contentPadding();
    return int(std::ceil(visibleLines() * textStyle().lineHeight())) + padding.top() + padding.bottom();
}

void DesktopTextField::fitHeight()
{
    const int height = fieldHeight();
    // setFixedHeight leads to a resize, which calls this again; the comparison ends that cycle.
    // The minimum is compared too, since the height may already match without being fixed.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

QSize DesktopTextField::sizeHint() const
{
    return QSize(240, fieldHeight());
}

QSize DesktopTextField::minimumSizeHint() const
{
    // Leaves 20 for the text beside the paddings: 14 + 14 + 20 = 48, or 44 when compact.
    return QSize(contentPadding().left() + contentPadding().right() + 20, fieldHeight());
}

void DesktopTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wrapping follows the width: the number of lines may change.
    fitHeight();
}

bool DesktopTextField::eventFilter(QObject *watched, QEvent *event)
{
    // Focus goes to the editor, but the border showing it is painted by this widget, which must be
    // told to repaint. The event itself is passed on.
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void DesktopTextField::mousePressEvent(QMouseEvent *event)
{
    // Reached by clicks on the padding around the editor, which should start editing as well.
    if (QWidget *field = editor())
        field->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void DesktopTextField::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    const double r = radius();
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    painter.fillPath(shape, _params.readOnly ? palette.background : palette.surface);
    const bool focused = hasEditorFocus();
    const double width = focused ? 2 : 1;
    const QColor border = focused ? palette.primary : (_params.compact ? palette.border : palette.borderStrong);
    // A stroke is centred on its path, so half its width inwards keeps it inside the box. With
    // focus the inset is 1 and a radius of 12 becomes 11; without it, 0.5 and 11.5.
    const double inset = width / 2;
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), r - inset, r - inset);
}

#include "moc_desktop_text_field.cpp"

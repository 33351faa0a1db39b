/*
 * Wraps an editor in a painted rounded box and makes the whole box behave as the field. The
 * constructor strips the editor's own look, finds the widget that takes the typing and watches its
 * events. Focus changes there only ask for a repaint; paintEvent() reads focus and error afresh to
 * choose the outline.
 */
#include "ui/widgets/common/input_frame.h"

#include "ui/theme/app_palette.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The widget that takes the typing: the editor itself, or, for a row that
// sets a glyph beside its field, the first widget inside it that takes focus.
QWidget *typingTarget(QWidget *editor)
{
    if (editor->focusPolicy() != Qt::NoFocus)
        return editor;
    // The search covers nested children too. The test needs the whole click bit, so a child
    // reachable by Tab alone is passed over; with no match the editor itself is used.
    for (QWidget *child : editor->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return child;
    }
    return editor;
}

} // namespace

InputFrame::InputFrame(QWidget *editor, QWidget *parent) : QWidget(parent), _editor(editor)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPaddingH, kPaddingV, kPaddingH, kPaddingV);
    layout->setSpacing(0);
    makeBare(editor);
    layout->addWidget(editor);
    _field = typingTarget(editor);
    // A click on the row's glyph or on the frame's padding lands in the field.
    if (_field != editor)
        editor->setFocusProxy(_field);
    // Focus goes to the field and not to this frame, so the filter is how the frame learns that
    // its outline must change.
    _field->installEventFilter(this);
    setFocusProxy(_field);
    setCursor(Qt::IBeamCursor);
}

void InputFrame::makeBare(QWidget *editor)
{
    // The theme's style sheet leaves editors marked "bare" alone.
    editor->setProperty("bare", true);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setFrame(false);
        line->setTextMargins(0, 0, 0, 0);
    }
    // Text edits are scroll areas as well, so they pass through here and again through their own
    // branch below.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(editor)) {
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->setAutoFillBackground(false);
    }
    // A text document has a margin of its own, which would add to the frame's padding and set its
    // text further in than a line edit's.
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        text->document()->setDocumentMargin(0);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        plain->document()->setDocumentMargin(0);
    editor->setAutoFillBackground(false);
    editor->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = editor->palette();
    // Editors fill their text area with the Base colour; transparent lets the surface painted by
    // the frame show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
}

void InputFrame::setError(bool error)
{
    if (error == _error)
        return;
    _error = error;
    update();
}

bool InputFrame::editorHasFocus() const
{
    return _field && _field->hasFocus();
}

bool InputFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // Focus events are only observed here and still go on to the field.
    return QWidget::eventFilter(watched, event);
}

void InputFrame::mousePressEvent(QMouseEvent *event)
{
    if (_field)
        _field->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void InputFrame::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = editorHasFocus();
    const double width = focused ? 2 : 1;
    // An error wins over focus for the colour, while the width follows focus alone: a focused
    // field in error gets a 2 px `danger` outline.
    const QColor border = _error ? palette.danger : (focused ? palette.primary : palette.borderStrong);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, palette.surface);
    // A pen is centred on its path, so the path moves in by half the width to keep the whole
    // stroke inside the box. At 2 px the inset is 1 and the radius 9; at 1 px they are 0.5 and
    // 9.5, so the outer edge keeps radius 10 in both states.
    const double inset = width / 2;
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kRadius - inset, kRadius - inset);
}

#include "moc_input_frame.cpp"

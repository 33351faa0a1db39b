/*
 * Joins a text editor, a send button and the cut notice into one composer and keeps the editor's
 * text in step with a TextController. Changes travel both ways, and _syncing marks the time when
 * one side is writing to the other so the change does not echo back. Enter and the button both end
 * in sendStep. The field's background and outline are painted here, behind a transparent editor.
 */
#include "ui/widgets/chat/chat_desktop_composer_field.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/chat/chat_composer_edit.h"
#include "ui/widgets/chat/chat_composer_notice.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

class SendButton final : public TapSurface
{
public:
    explicit SendButton(QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        setFixedSize(40, 40);
        setObjectName(QStringLiteral("chat-send"));
        setAccessibleName(QStringLiteral("Enviar"));
        setToolTip(QStringLiteral("Enviar"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, palette.primary);
        AppIcon(LucideIcons::send).paint(painter, QRectF(rect()), 18, palette.onPrimary);
    }
};

} // namespace

ChatDesktopComposerField::ChatDesktopComposerField(Params params, QWidget *parent)
    : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("chat-composer-field"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    column->addLayout(row);
    _edit = new ChatComposerEdit(this);
    _edit->setHint(_params.hint);
    // The editor's own background and frame must stay off, or they would cover the rounded field
    // that paintEvent draws under it.
    _edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    _edit->document()->setDocumentMargin(8);
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1, Qt::AlignBottom);
    _send = new SendButton(this);
    _send->setAction([this] { sendStep(); });
    row->addWidget(_send, 0, Qt::AlignBottom);
    column->addWidget(new ChatComposerNotice(_edit, this));

    // The fallback controller is a child of this widget and goes with it; the caller's is not
    // reparented.
    _controller = _params.controller ? _params.controller : new TextController(QString(), this);
    // Filled in before the edited handler below is connected, so the starting text is not reported
    // through onChanged.
    if (!_controller->text().isEmpty())
        _edit->setPlainText(_controller->text());
    connect(_edit, &ChatComposerEdit::sendRequested, this, &ChatDesktopComposerField::sendStep);
    connect(_edit, &ChatComposerEdit::edited, this, [this](const QString &text) {
        // A change this widget is writing itself stops here, so text coming from the controller
        // does not reach onChanged.
        if (_syncing)
            return;
        _syncing = true;
        if (_controller)
            _controller->setText(text);
        _syncing = false;
        if (_params.onChanged)
            _params.onChanged(text);
    });
    connect(_controller, &TextController::textChanged, this, [this](const QString &text) {
        // Equal text is left alone because setPlainText would reset the cursor and the undo
        // history.
        if (_syncing || _edit->toPlainText() == text)
            return;
        _syncing = true;
        _edit->setPlainText(text);
        _syncing = false;
    });
}

void ChatDesktopComposerField::setHint(const QString &hint)
{
    _params.hint = hint;
    _edit->setHint(hint);
}

void ChatDesktopComposerField::setCallbacks(std::function<void(const QString &)> onSend,
                                            std::function<void(const QString &)> onChanged)
{
    _params.onSend = std::move(onSend);
    _params.onChanged = std::move(onChanged);
}

void ChatDesktopComposerField::sendStep()
{
    const QString text = _edit->toPlainText();
    // Trimming serves this test alone; the text handed to onSend keeps its outer spaces.
    if (text.trimmed().isEmpty())
        return;
    if (_params.onSend)
        _params.onSend(text);
    // Clearing both sides under the guard keeps the edited handler quiet, so the empty text is
    // reported once, by the call at the end.
    _syncing = true;
    _edit->clear();
    if (_controller)
        _controller->clear();
    _syncing = false;
    if (_params.onChanged)
        _params.onChanged(QString());
}

bool ChatDesktopComposerField::eventFilter(QObject *watched, QEvent *event)
{
    // The outline belongs to this widget, so a focus change in the editor has to ask for a repaint
    // here. The event itself goes on to the editor.
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void ChatDesktopComposerField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    // Half of the focused pen's 1.5 width, so the thicker outline still falls inside the editor's
    // rectangle.
    const QRectF field = QRectF(_edit->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath path;
    path.addRoundedRect(field, 10, 10);
    painter.fillPath(path, palette.surface);
    const bool focused = _edit->hasFocus();
    painter.setPen(QPen(focused ? palette.primary : palette.border, focused ? 1.5 : 1));
    painter.drawPath(path);
}

TextController *ChatDesktopComposerField::controller() const
{
    // Null if the caller's controller has been destroyed, since the pointer is a QPointer.
    return _controller;
}

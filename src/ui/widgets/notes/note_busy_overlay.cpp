#include "ui/widgets/notes/note_busy_overlay.h"

#include "ui/theme/theme_color.h"
#include "ui/widgets/notes/note_spinner.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kSpinnerSize = 36;
}

NoteBusyOverlay::NoteBusyOverlay(QWidget *parent) : QWidget(parent), _spinner(new NoteSpinner(kSpinnerSize, PaletteRole::primary, 3.5, this))
{
    setObjectName(QStringLiteral("note-busy-overlay"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void NoteBusyOverlay::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (active) {
        QWidget *focused = QApplication::focusWidget();
        _focusBefore = focused && parentWidget()->isAncestorOf(focused) ? focused : nullptr;
        setGeometry(parentWidget()->rect());
        show();
        raise();
        // Only while its page is on screen: a note covered by another page
        // never takes the keys from the page on top.
        if (isVisible())
            setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool hadFocus = hasFocus();
    hide();
    // Back where it was, unless the person went on meanwhile (another page
    // opened over the note): then the focus stays where it is now.
    if (_focusBefore && hadFocus)
        _focusBefore->setFocus(Qt::OtherFocusReason);
    _focusBefore = nullptr;
}

bool NoteBusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && _active)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void NoteBusyOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void NoteBusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeColor(PaletteRole::scrim).resolve());
}

// Every key and click stops here while the work is under way.
void NoteBusyOverlay::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void NoteBusyOverlay::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void NoteBusyOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void NoteBusyOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void NoteBusyOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

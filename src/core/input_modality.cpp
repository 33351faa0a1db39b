#include "core/input_modality.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace core {

namespace {
QPointer<InputModality> g_modality;
// The control a question opened on; see markAnswer().
QPointer<const QWidget> g_answer;

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}
} // namespace

InputModality::InputModality(QObject *parent) : QObject(parent)
{
}

void InputModality::install()
{
    if (g_modality || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    g_modality = new InputModality(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_modality);
}

bool InputModality::keyboardInUse(const QWidget *widget)
{
    if (g_modality && g_modality->_last != Kind::unknown)
        return g_modality->_last == Kind::keyboard;
    const QWidget *window = widget ? widget->window() : nullptr;
    return window && window->testAttribute(Qt::WA_KeyboardFocusChange);
}

void InputModality::markAnswer(const QWidget *widget)
{
    g_answer = widget;
}

bool InputModality::keyboardFocus(const QWidget *widget, Qt::FocusReason reason)
{
    if (reason == Qt::MouseFocusReason) {
        g_answer = nullptr;
        return false;
    }
    if (g_answer && widget == g_answer)
        return true;
    g_answer = nullptr;
    if (g_modality && g_modality->_last != Kind::unknown)
        return g_modality->_last == Kind::keyboard;
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason
           || keyboardInUse(widget);
}

bool InputModality::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // A key that sets off a shortcut (Alt+Left going back) never arrives as
    // a key press: its override, sent before every key, counts as well.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        if (!isModifierKey(static_cast<QKeyEvent *>(event)->key()))
            _last = Kind::keyboard;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        _last = Kind::pointer;
        g_answer = nullptr;
        break;
    case QEvent::Resize:
        // Only the window system resizes a window spontaneously: the person
        // dragged its frame or maximised it.
        if (event->spontaneous() && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            _last = Kind::pointer;
        break;
    default:
        break;
    }
    return false;
}

} // namespace core

#include "moc_input_modality.cpp"

/*
 * Keeps the window in one static QPointer, which does not own it and turns null when the widget is
 * destroyed.
 */
#include "platform/main_window.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> &stored()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void setMainWindow(QWidget *window)
{
    stored() = window;
}

QWidget *mainWindow()
{
    return stored().data();
}

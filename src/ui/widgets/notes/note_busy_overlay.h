#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class NoteSpinner;

// A translucent layer with a spinner over the whole of its parent while the
// note screen waits on something the therapist must not interrupt (the
// session being deleted, an excerpt of another session being fetched). While
// shown it takes every click and key, and it gives the keyboard focus back to
// where it was when it goes.
class APP_EXPORT NoteBusyOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit NoteBusyOverlay(QWidget *parent);

    void setActive(bool active);
    bool active() const { return _active; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    NoteSpinner *_spinner;
    QPointer<QWidget> _focusBefore;
    bool _active = false;
};

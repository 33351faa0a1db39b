#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class QScrollArea;

// The page frame of the patient side on wide windows: the patient's top
// navigation over a column at most 1120 wide, centred. Without scrolling (as
// the chat uses it) the column fills the rest of the window's height.
class APP_EXPORT ClientDesktopPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 1120;

    struct Params {
        QWidget *topNav = nullptr;
        QList<QWidget *> children;
        bool scrollable = true;
        int spacing = 20;
    };

    explicit ClientDesktopPage(Params params, QWidget *parent = nullptr);
    QWidget *column() const { return _column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_column;
    QScrollArea *_scroll = nullptr;
};

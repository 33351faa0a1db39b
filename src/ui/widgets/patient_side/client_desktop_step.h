#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// One numbered step of a list of next steps: a circle of `size` with the
// number, 12 from the title (desktop label) and an optional subtitle (desktop
// meta, muted). Without a subtitle the title moves down by (size − 20) / 2,
// level with the middle of the circle. Muted steps take the divider colour.
// Announced as one item.
class APP_EXPORT ClientDesktopStep : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        int number = 1;
        QString title;
        QString subtitle;
        double size = 32;
        bool muted = false;
    };

    explicit ClientDesktopStep(Params params, QWidget *parent = nullptr);

    // How far the title sits below the top of the circle.
    double titleOffset() const;
    TextLine *title() const { return _title; }
    QWidget *circle() const { return _circle; }

private:
    Params _params;
    QWidget *_circle;
    TextLine *_title;
};

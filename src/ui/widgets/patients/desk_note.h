#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"

#include <QWidget>

class IconGlyph;

enum class DeskNoteTone { neutral, accent };

// A boxed note of the desktop patient screens: an icon and a text beside it.
// `neutral` is quiet (muted text on a shade between page and surface); any
// other tone is drawn on the accent tint.
class APP_EXPORT DeskNote : public QWidget
{
    Q_OBJECT

public:
    // The content (a TextLine, plain or with runs) is taken over; its style is
    // set to the note's and, in the neutral tone, its colour to muted text.
    DeskNote(QWidget *content, AppIcon icon, DeskNoteTone tone = DeskNoteTone::neutral, QWidget *parent = nullptr);

    QWidget *content() const { return _content; }
    DeskNoteTone tone() const { return _tone; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_content;
    DeskNoteTone _tone;
};

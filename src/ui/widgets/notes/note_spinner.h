#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

class QVariantAnimation;

// A turning arc of `color` on a faint track, `size` pixels square: the note
// screens' sign that something is under way (a busy cover, a step being
// written, the reasoning still arriving). It turns only while it is shown and
// animations are on; otherwise it stands still as a three-quarter arc.
class APP_EXPORT NoteSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit NoteSpinner(int size, ThemeColor color = PaletteRole::ai, double stroke = 2.5, QWidget *parent = nullptr);

    bool turning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void sync();

    ThemeColor _color;
    double _stroke;
    QVariantAnimation *_spin;
    double _angle = 0;
};

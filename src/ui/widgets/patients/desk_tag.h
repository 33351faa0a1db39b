#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

class QPainter;

enum class DeskTagTone { primary, ai, warn, neutral, outline };

// A short upper-case tag of the desktop patient screens ("HOY", "NUEVO",
// "SIN CUENTA"), filled by its tone or, `outline`, with a dashed border.
class APP_EXPORT DeskTag : public QWidget
{
    Q_OBJECT

public:
    DeskTag(const QString &label, DeskTagTone tone, QWidget *parent = nullptr);

    void setLabel(const QString &label, DeskTagTone tone);
    QString displayText() const { return _label.toUpper(); }
    DeskTagTone tone() const { return _tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // For elements that draw a tag themselves: its size, and the tag drawn in `box`.
    static QSizeF sizeFor(const QString &label);
    static void paintTag(QPainter &painter, const QRectF &box, const QString &label, DeskTagTone tone);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    DeskTagTone _tone;
};

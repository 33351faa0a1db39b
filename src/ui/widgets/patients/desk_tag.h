#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    DeskTagTone _tone;
};

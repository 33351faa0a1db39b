#pragma once

#include "app_export.h"
#include "ui/widgets/common/painted_text.h"

#include <QString>
#include <QWidget>

// A patient's initials in a circle: filled in the accent tint, or, dashed, on
// no fill inside a dashed circle (a patient without an account).
class APP_EXPORT DeskInitials : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    DeskInitials(const QString &initials, double diameter, bool dashed, double fontSize, QWidget *parent = nullptr);

    void setInitials(const QString &initials, bool dashed);
    const QString &initials() const { return _initials; }
    bool isDashed() const { return _dashed; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The name beside them is what a reader hears.
    QString paintedText() const override { return _initials; }
    bool decorative() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initials;
    double _diameter;
    bool _dashed;
    double _fontSize;
};

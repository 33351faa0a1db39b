#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

// A patient's initials in a circle: filled in the accent tint, or, dashed, on
// no fill inside a dashed circle (a patient without an account).
class APP_EXPORT DeskInitials : public QWidget
{
    Q_OBJECT

public:
    DeskInitials(const QString &initials, double diameter, bool dashed, double fontSize, QWidget *parent = nullptr);

    void setInitials(const QString &initials, bool dashed);
    const QString &initials() const { return _initials; }
    bool isDashed() const { return _dashed; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initials;
    double _diameter;
    bool _dashed;
    double _fontSize;
};

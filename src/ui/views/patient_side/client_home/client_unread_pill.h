#pragma once

#include "app_export.h"

#include <QWidget>

// The unread count on the home's chat card: the plain number, uncapped,
// heard as the number and " sin leer". Hidden at 0.
class APP_EXPORT ClientUnreadPill : public QWidget
{
    Q_OBJECT

public:
    explicit ClientUnreadPill(QWidget *parent = nullptr);

    void setCount(int count);
    int count() const { return _count; }
    QString text() const { return QString::number(_count); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _count = 0;
};

#pragma once

#include "app_export.h"

#include <QWidget>

// The small label of a recurring series ("Cada Lun · 10:00"): a repeat icon
// and the text on one line, cut with an ellipsis, both in the primary colour
// on the selected time slot's background.
class APP_EXPORT RecurrencePill : public QWidget
{
    Q_OBJECT

public:
    explicit RecurrencePill(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return _label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
};

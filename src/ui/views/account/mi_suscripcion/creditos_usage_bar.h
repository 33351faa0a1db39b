#pragma once

#include "app_export.h"

#include <QWidget>

// The share of the loaded credits already used: a 12 px bar with rounded ends,
// the used part in the primary colour over a soft track. It is announced as
// "<p> % de los créditos consumidos".
class APP_EXPORT CreditosUsageBar : public QWidget
{
    Q_OBJECT

public:
    explicit CreditosUsageBar(QWidget *parent = nullptr);

    void setPercent(int percent);
    int percent() const { return _percent; }

    QSize sizeHint() const override { return {200, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _percent = 0;
};

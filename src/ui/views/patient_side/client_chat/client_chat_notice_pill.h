#pragma once

#include "app_export.h"

#include <QWidget>

// A notice line of the compact coordination chat: a centred pill in the soft
// primary colour with the notice icon and the text in bold, both in the
// primary colour. A notice too long for one line wraps inside the pill.
class APP_EXPORT ClientChatNoticePill : public QWidget
{
    Q_OBJECT

public:
    explicit ClientChatNoticePill(QString text, QWidget *parent = nullptr);

    QString text() const { return _text; }
    // Where the pill is drawn in a row `width` wide.
    QRectF pillRect(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

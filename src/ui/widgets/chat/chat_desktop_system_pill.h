#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// A message of neither party (a booking made, a reminder): a rounded pill on
// the primary-soft colour, sized to its text; the caller centres it.
class APP_EXPORT ChatDesktopSystemPill : public QWidget
{
    Q_OBJECT

public:
    explicit ChatDesktopSystemPill(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect pillRect(int width) const;
    TextLine *_text;
};

#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// A note in the AI colours on how the AI reads what the therapist types.
class APP_EXPORT DesktopAiHint : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopAiHint(const QString &message, QWidget *parent = nullptr);

    TextLine *line() const { return _line; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLine *_line;
};

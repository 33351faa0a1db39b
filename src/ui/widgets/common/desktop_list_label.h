#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// The upper-case title of a group in a list card.
class APP_EXPORT DesktopListLabel : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopListLabel(const QString &label, QWidget *parent = nullptr);

    TextLine *line() const { return _line; }

private:
    TextLine *_line;
};

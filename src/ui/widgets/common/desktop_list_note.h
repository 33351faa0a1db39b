#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// A quiet line in a list card, such as the note that a group is empty.
class APP_EXPORT DesktopListNote : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopListNote(const QString &message, QWidget *parent = nullptr);

    TextLine *line() const { return _line; }

private:
    TextLine *_line;
};

#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// The latest validation error of an editor, outlined in the danger colour.
class APP_EXPORT DesktopEditorMessage : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopEditorMessage(const QString &message, QWidget *parent = nullptr);

    TextLine *line() const { return _line; }
    void setMessage(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLine *_line;
};

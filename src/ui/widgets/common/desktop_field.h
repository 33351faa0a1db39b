#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// A labelled input of a desktop editor, with an optional note below it.
class APP_EXPORT DesktopField : public QWidget
{
    Q_OBJECT

public:
    // Child and footnote are taken over.
    DesktopField(const QString &label, QWidget *child, QWidget *footnote = nullptr, QWidget *parent = nullptr);

    TextLine *labelLine() const { return _label; }

private:
    TextLine *_label;
};

#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

#include <optional>

class TextLine;

// A labelled value of the desktop patient record: the label upper-cased and
// muted above the value.
class APP_EXPORT DeskDatum : public QWidget
{
    Q_OBJECT

public:
    DeskDatum(const QString &label, const QString &value, std::optional<ThemeColor> valueColor = {},
              QWidget *parent = nullptr);

    TextLine *labelLine() const { return _label; }
    TextLine *valueLine() const { return _value; }

private:
    TextLine *_label;
    TextLine *_value;
};

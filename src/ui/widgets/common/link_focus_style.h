#pragma once

#include "app_export.h"

#include <QProxyStyle>

class QWidget;

// Links inside a label's text (the cited passages of an answer) are reached
// with Tab one by one; Qt marks the one reached with a thin dotted box. A
// label given this style marks it the kit's way instead: a solid outline of
// the focus ring's width, in the ring's colour, round the link's words.
class APP_EXPORT LinkFocusStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    // Gives `label` the one shared style (the application owns it).
    static void applyTo(QWidget *label);

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;

private:
    LinkFocusStyle();
};

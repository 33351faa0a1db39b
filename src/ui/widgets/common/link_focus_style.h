#pragma once

#include "app_export.h"

#include <QProxyStyle>

class QWidget;

// Links inside a label's text (the cited passages of an answer) are reached
// with Tab one by one; Qt marks the one reached with a thin box drawn through
// the link's letters. A label given this style shows no such mark: the kit's
// ring round the link (LinkFocusRing) shows where the focus is.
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

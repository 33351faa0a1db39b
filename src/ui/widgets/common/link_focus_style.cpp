/*
 * Replaces the look of a focused link in a label's text with no mark at all, through one
 * Fusion-based proxy style that the labels share and that passes other hints on.
 */
#include "ui/widgets/common/link_focus_style.h"

#include <QCoreApplication>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QWidget>

LinkFocusStyle::LinkFocusStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void LinkFocusStyle::applyTo(QWidget *label)
{
    static LinkFocusStyle *shared = [] {
        auto *style = new LinkFocusStyle;
        // QWidget::setStyle takes no ownership, so the application object must exist by the first
        // call to become the owner.
        style->setParent(QCoreApplication::instance());
        return style;
    }();
    label->setStyle(shared);
}

int LinkFocusStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    if (hint == SH_TextControl_FocusIndicatorTextCharFormat) {
        // A format that changes nothing: the link looks as it does unfocused.
        if (auto *answer = qstyleoption_cast<QStyleHintReturnVariant *>(returnData))
            answer->variant = QTextCharFormat();
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

#include "moc_link_focus_style.cpp"

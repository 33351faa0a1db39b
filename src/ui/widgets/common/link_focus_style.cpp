#include "ui/widgets/common/link_focus_style.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/tap_surface.h"

#include <QCoreApplication>
#include <QPen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QWidget>

LinkFocusStyle::LinkFocusStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void LinkFocusStyle::applyTo(QWidget *label)
{
    static LinkFocusStyle *shared = [] {
        auto *style = new LinkFocusStyle;
        style->setParent(QCoreApplication::instance());
        return style;
    }();
    label->setStyle(shared);
}

int LinkFocusStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    if (hint == SH_TextControl_FocusIndicatorTextCharFormat) {
        if (auto *answer = qstyleoption_cast<QStyleHintReturnVariant *>(returnData)) {
            // The ring's colour (the text colour, which stands out on every
            // page and surface) and width, solid.
            QTextCharFormat format;
            format.setProperty(QTextFormat::OutlinePen,
                               QPen(AppPalette::current().text, TapSurface::kFocusRingWidth, Qt::SolidLine));
            answer->variant = format;
        }
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

#include "moc_link_focus_style.cpp"

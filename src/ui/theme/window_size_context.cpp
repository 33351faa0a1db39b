/*
 * Sorts a width into its class by ascending limits, and finds the width a widget sees by walking
 * up its parents to a marked area or a window.
 */
#include "ui/theme/window_size_context.h"

#include <QVariant>
#include <QWidget>

WindowSize WindowSizeContext::windowSize(double width)
{
    // A width on a limit belongs to the wider class: 600 is already medium.
    if (width < kMediumFrom)
        return WindowSize::compact;
    if (width < kExpandedFrom)
        return WindowSize::medium;
    if (width < kLargeFrom)
        return WindowSize::expanded;
    return WindowSize::large;
}

const char *WindowSizeContext::mediaWidthProperty()
{
    return "halvoraMediaWidth";
}

double WindowSizeContext::mediaWidth(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant width = w->property(mediaWidthProperty());
        if (width.isValid())
            return width.toDouble();
        if (w->isWindow())
            return w->width();
    }
    return 0.0;
}

void WindowSizeContext::setMediaWidth(QWidget *area, double width)
{
    area->setProperty(mediaWidthProperty(), width);
}

void WindowSizeContext::clearMediaWidth(QWidget *area)
{
    // An invalid QVariant removes the dynamic property, so mediaWidth() walks past this area
    // again.
    area->setProperty(mediaWidthProperty(), QVariant());
}

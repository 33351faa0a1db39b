#pragma once

#include "app_export.h"
#include "ui/theme/window_size.h"

class QWidget;

// Decides the width class of a screen. Screens outside the desktop shell use
// `isExpandedOrLarger` to choose between their compact view and their desktop
// layout.
class APP_EXPORT WindowSizeContext
{
public:
    WindowSizeContext() = delete;

    static constexpr double kMediumFrom = 600.0;
    static constexpr double kExpandedFrom = 840.0;
    static constexpr double kLargeFrom = 1200.0;

    static WindowSize windowSize(double width);
    static bool isCompact(double width) { return windowSize(width) == WindowSize::compact; }
    static bool isMediumOrLarger(double width) { return windowSize(width) >= WindowSize::medium; }
    static bool isExpandedOrLarger(double width) { return windowSize(width) >= WindowSize::expanded; }
    static bool isLarge(double width) { return windowSize(width) == WindowSize::large; }

    // The media width a widget sees: the nearest ancestor (itself included)
    // that carries a media width (the shell marks its page area with the width
    // left for the page), else the width of its window.
    static double mediaWidth(const QWidget *widget);
    static WindowSize windowSize(const QWidget *widget) { return windowSize(mediaWidth(widget)); }
    static bool isExpandedOrLarger(const QWidget *widget) { return isExpandedOrLarger(mediaWidth(widget)); }

    // Marks `area` as the media of everything inside it.
    static void setMediaWidth(QWidget *area, double width);
    static void clearMediaWidth(QWidget *area);

    // Name of the dynamic property that carries a media width.
    static const char *mediaWidthProperty();
};

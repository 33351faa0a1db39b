#pragma once

#include "app_export.h"

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class AppCard;
class AppSkeleton;
class DesktopColumns;
class DesktopPageHeader;
class LoadFailedNotice;
class QPainter;
class QVBoxLayout;
class TextLine;
class TodayViewModel;

// Draws a dashed line across a box: dashes of 4 every 7 (3 blank) along the
// middle of its height, stroke 1, the last dash cut at the right edge.
class APP_EXPORT DashedLinePainter
{
public:
    explicit DashedLinePainter(QColor color) : _color(color) {}
    void paint(QPainter &painter, const QSize &size) const;
    // Only a new colour needs a repaint.
    bool shouldRepaint(const DashedLinePainter &old) const { return old._color != _color; }
    QColor color() const { return _color; }

private:
    QColor _color;
};

// The desktop face of the therapist's home screen: the header with the
// greeting, the banners, then the main column (the next session or the manual
// start, and the day with its free gaps) beside the column of what needs
// attention (requests, unread chats, notes to review). Every text comes from
// the view model; parts whose content did not change keep their widgets.
class APP_EXPORT TodayDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit TodayDesktopLayout(TodayViewModel *viewModel, QWidget *parent = nullptr);
    ~TodayDesktopLayout() override;

    // Takes the view model's state (called on each of its notifications).
    void refresh();
    // How many times the attention column's parts were built anew (for tests).
    int rebuildCount() const { return _rebuilds; }
    DesktopColumns *columns() const { return _columns; }

protected:

private:
    struct Parts;

    void refreshNextSession();
    void refreshDay();
    void refreshAttention();

    QPointer<TodayViewModel> _viewModel;
    DesktopPageHeader *_header = nullptr;
    LoadFailedNotice *_error = nullptr;
    QWidget *_body = nullptr;
    AppSkeleton *_skeleton = nullptr;
    DesktopColumns *_columns = nullptr;
    Parts *_p;
    int _rebuilds = 0;
};

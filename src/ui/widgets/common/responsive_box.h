#pragma once

#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// Base of the containers that choose their arrangement from the width they
// are given (two columns or one, so many tiles per row): the arrangement is
// decided again on every layout pass, and the height follows from the width,
// so a scroll area or a column around it sizes it correctly.
class APP_EXPORT ResponsiveBox : public QWidget
{
    Q_OBJECT

public:
    explicit ResponsiveBox(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether a child has its place in the arrangement: while shown, and
    // while hidden when its size policy keeps its place (as in Qt's layouts),
    // so that what stands beside it does not move.
    static bool takesRoom(const QWidget *child);
    // The height a child wants at `width` (0 for children without a place).
    static int heightOf(const QWidget *child, int width);
    // The width a child wants on its own, within its minimum and maximum.
    static int widthOf(const QWidget *child);

protected:
    // Places the children for `width` (only when `apply`) and returns the
    // height they take.
    virtual int arrange(int width, bool apply) const = 0;
    // The width the box would like when nothing constrains it.
    virtual int preferredWidth() const = 0;

    // Lays the box out again now.
    void relayout();

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    static void place(QWidget *child, const QRect &rect);
};

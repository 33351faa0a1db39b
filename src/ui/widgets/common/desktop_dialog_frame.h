#pragma once

#include "app_export.h"

#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class DesktopSurfaceFooter;
class DesktopSurfaceHeader;
class QScrollArea;

// The surface of a centred desktop dialog: header with the close button, a
// hairline, the body (scrolling when the dialog reaches 90 % of the window's
// height) and, when there are actions or a note, the footer. The frame
// follows its body: a body that grows (a field that appears, an error line)
// or shrinks changes the dialog's height, up to the limit; only beyond it
// does the body scroll. It is `width`
// wide but never wider than the window less 48.
class APP_EXPORT DesktopDialogFrame : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString title;
        QString subtitle;
        QString eyebrow;
        // Body, actions and footnote are taken over.
        QWidget *body = nullptr;
        QList<QWidget *> actions;
        QWidget *footnote = nullptr;
        double width = 560;
        // Without it the close button closes the top route (this dialog).
        std::function<void()> onClose;
        QMargins bodyPadding{24, 24, 24, 24};
    };

    static constexpr double kRadius = 24;
    static constexpr int kWindowMargin = 48;
    static constexpr double kMaxHeightShare = 0.9;

    explicit DesktopDialogFrame(Params params, QWidget *parent = nullptr);

    DesktopSurfaceHeader *header() const { return _header; }
    // nullptr without actions and without a note.
    DesktopSurfaceFooter *footer() const { return _footer; }
    QScrollArea *bodyScroll() const { return _scroll; }

    // The widths and heights the frame keeps to in a window of `size`.
    static int widthIn(double wanted, const QSize &window);
    static int maxHeightIn(const QSize &window);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize windowSize() const;
    int contentHeight(int width) const;

    Params _params;
    DesktopSurfaceHeader *_header;
    QScrollArea *_scroll;
    QWidget *_body;
    DesktopSurfaceFooter *_footer = nullptr;
};

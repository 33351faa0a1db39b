#pragma once

#include "app_export.h"

#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class DesktopSurfaceFooter;
class DesktopSurfaceHeader;

// The surface of a panel against the right edge of the window: header with
// the close button, a hairline, the body taking the remaining height
// (scrolling when asked) and, with actions or a note, the footer. Its width
// comes from the dialog service that shows it.
class APP_EXPORT DesktopSidePanel : public QWidget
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
        // Without it the close button closes the top route (this panel).
        std::function<void()> onClose;
        QMargins bodyPadding{24, 24, 24, 24};
        bool scrollable = true;
    };

    explicit DesktopSidePanel(Params params, QWidget *parent = nullptr);

    DesktopSurfaceHeader *header() const { return _header; }
    DesktopSurfaceFooter *footer() const { return _footer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DesktopSurfaceHeader *_header;
    DesktopSurfaceFooter *_footer = nullptr;
};

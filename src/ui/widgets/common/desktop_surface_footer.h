#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

// The foot of a desktop dialog or side panel: a note at the left and the
// actions at the right, on the page background under a hairline.
class APP_EXPORT DesktopSurfaceFooter : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        // Taken over. A note without a style of its own reads as footnoteText().
        QWidget *footnote = nullptr;
        QList<QWidget *> actions;
    };

    explicit DesktopSurfaceFooter(Params params, QWidget *parent = nullptr);

    // The note's usual look: meta at weight 600 in the text colour.
    static QWidget *footnoteText(const QString &text);

    // Rounds the bottom corners to follow the frame around the footer.
    void setBottomRadius(double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _bottomRadius = 0;
};

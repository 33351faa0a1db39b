#pragma once

#include "app_export.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

// The frame of every desktop layout: the page background, outer insets that
// grow on wide pages, the header above the content, an optional width cap
// with the column centred, and vertical scrolling.
class APP_EXPORT DesktopPage : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        // Header and children are taken over.
        QWidget *header = nullptr;
        QList<QWidget *> children;
        double spacing = 24;
        std::optional<double> maxWidth;
        bool scrollable = true;
        // Without scrolling: the last child takes the rest of the height.
        bool stretchLast = false;
    };

    static constexpr double kWideFrom = 1000;

    explicit DesktopPage(Params params, QWidget *parent = nullptr);

    // Outer insets for the width available to the page: 40 at the sides from
    // 1000 wide, else 24; 28 at the top; 48 at the bottom.
    static QMargins paddingFor(double width);

    // The insets in use now (the bottom equals the top on a page that does not scroll).
    QMargins insets() const;
    // The scroll area of a scrolling page (its controller), else nullptr.
    QScrollArea *scrollArea() const { return _scroll; }
    // The column that holds the header and the children.
    QWidget *column() const { return _column; }

    void addChild(QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyInsets();

    Params _params;
    QScrollArea *_scroll = nullptr;
    QWidget *_inset = nullptr;
    QWidget *_column = nullptr;
    QVBoxLayout *_columnLayout = nullptr;
};

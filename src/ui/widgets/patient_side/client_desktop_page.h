#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class ClientCentredBand;
class QScrollArea;
class QVBoxLayout;

// The frame of every patient desktop page: the header bar across the top and,
// below it, the children in one column, 24 apart, in a band at most 1120 wide,
// centred, with 32 inside at the left and right and 36 at the top (56 at the
// bottom when the page scrolls, 32 when it does not). A page that does not
// scroll gives its column exactly the height below the header, so the last
// child can take what is left and scroll inside itself (the chat pages).
class APP_EXPORT ClientDesktopPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 1120;
    static constexpr int kSideMargin = 32;
    static constexpr int kTopMargin = 36;
    static constexpr int kBottomMarginScrolling = 56;
    static constexpr int kBottomMarginFixed = 32;

    struct Params {
        // The bar at the top (the patient navigation or the brand bar).
        QWidget *header = nullptr;
        // Older name of `header`, still used by the chat pages.
        QWidget *topNav = nullptr;
        QList<QWidget *> children;
        bool scrollable = true;
        int spacing = 24;
    };

    explicit ClientDesktopPage(Params params, QWidget *parent = nullptr);

    QWidget *header() const { return _header; }
    // The column that holds the children.
    QWidget *column() const { return _column; }
    QScrollArea *scrollArea() const { return _scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_header = nullptr;
    QWidget *_column;
    QScrollArea *_scroll = nullptr;
};

#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class CircleIconButton;
class TextLine;

// The title bar of scrolling compact screens: a large title (26 px) over up
// to two muted lines while expanded, shrinking into a 72 px toolbar (18 px
// title beside the back button) as the page scrolls, then staying pinned.
// The owner reports the scroll offset; the bar computes its height from it.
class APP_EXPORT CollapsingTitleBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kCollapsedHeight = 72;
    static constexpr double kExpandedScale = 26.0 / 18.0;
    static constexpr double kTitleLineHeight = 22;
    // Least space between the collapsed title and a trailing element.
    static constexpr double kTrailingGap = 12;

    struct Params {
        QString title;
        QString subtitle;
        QString caption;
        std::function<void()> onBack;
        QString trailingLabel;
        // The bar takes ownership.
        QWidget *trailing = nullptr;
        QString titleKey;
        QString subtitleKey;
    };

    explicit CollapsingTitleBar(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    // The title style at the collapsed size.
    static AppTextStyle titleStyle();
    // Lines `text` takes in `style` at `width`, held between 1 and maxLines
    // (1 when the width is 0 or less).
    static int lineCount(const QString &text, const AppTextStyle &style, double width, int maxLines);

    // Number of lines under the title (subtitle and caption when not empty).
    int subtitleLineCount() const;
    // Bottom inset of the expanded title: 16, plus the lines' block and 4.
    double expandedBottomInset() const;
    double expandedHeightFor(double width) const;
    double expandedHeight() const { return expandedHeightFor(width()); }
    double collapsedHeight() const { return kCollapsedHeight; }

    // How far the page under the bar has scrolled; the bar is
    // max(collapsed, expanded - offset) high.
    void setScrollOffset(double offset);
    double scrollOffset() const { return _offset; }
    double currentHeight() const;
    // 0 expanded … 1 collapsed.
    double collapseFraction() const;

    TextLine *titleLine() const { return _title; }
    TextLine *subtitleLine() const { return _subtitle; }
    TextLine *captionLine() const { return _caption; }
    TextLine *trailingLabelLine() const { return _trailingLabel; }
    CircleIconButton *backButton() const { return _back; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    Params _params;
    double _offset = 0;
    TextLine *_title;
    TextLine *_subtitle;
    TextLine *_caption;
    TextLine *_trailingLabel;
    CircleIconButton *_back;
    QPointer<QWidget> _trailing;
};

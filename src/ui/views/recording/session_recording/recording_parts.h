#pragma once

#include "app_export.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QScrollArea>
#include <QWidget>

#include <optional>

class QVariantAnimation;
class TextLine;
class ThinProgressBar;

// Pieces the recording screen's layouts share.

// "Conexión lenta…": a warning-tint box with a warning border at 45 %.
class APP_EXPORT SlowConnectionBanner : public QWidget
{
    Q_OBJECT

public:
    static QString text() { return QStringLiteral("Conexión lenta. El audio puede tardar en procesarse."); }
    explicit SlowConnectionBanner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The minute being transcribed: three pulsing dots (900 ms period), a text and
// the minute's progress. The dots run only while the bubble is shown.
class APP_EXPORT TranscribingBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPeriodMs = 900;

    // `withDots` false gives the desktop's plain row (text over progress).
    explicit TranscribingBubble(bool withDots, QWidget *parent = nullptr);
    ~TranscribingBubble() override;

    void setContent(const QString &text, double progress);
    QString text() const;
    double progress() const;
    bool animating() const;
    // Opacity of dot `i` (0, 1, 2) at animation value `v` (0 to 1).
    static double dotOpacity(int i, double v);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Dots;
    bool _withDots;
    Dots *_dots = nullptr;
    TextLine *_text;
    ThinProgressBar *_bar;
    QVariantAnimation *_animation = nullptr;
};

// A scroll area that stays at the bottom while its content grows, unless the
// therapist scrolled up to read.
class APP_EXPORT BottomAnchoredScroll : public AppScrollArea
{
    Q_OBJECT

public:
    explicit BottomAnchoredScroll(QWidget *parent = nullptr);

    bool atBottom() const;
    // The height it asks its layout for (none: the scroll area's own); it may
    // be given less, down to its minimum.
    void setPreferredHeight(int height);
    QSize sizeHint() const override;

private:
    bool _stick = true;
    int _preferredHeight = -1;
};

#pragma once

#include "app_export.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QScrollArea>
#include <QWidget>

#include <optional>

#include "ui/views/recording/session_recording/live_transcript.h"

#include <functional>

class AppButton;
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

// A notice of trouble under the recording panel: the audio cannot reach the
// server, or the disk will not take it. A warning-tint box (danger when the
// audio is at risk) with an icon, the text, and "Reintentar" when offered.
class APP_EXPORT RecordingNotice : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { warning, danger };

    // `key` names the box; its text is `key` + "-text", its button `key` + "-retry".
    RecordingNotice(const QString &key, Tone tone, QWidget *parent = nullptr);

    // The narrow layout's smaller text, so the notice leaves the panel its height.
    void setCompact();
    // Empty text hides the notice; without `onRetry` there is no button.
    void setContent(const QString &text, std::function<void()> onRetry = {});
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone _tone;
    TextLine *_text;
    AppButton *_retry;
};

// The mark in front of "N de M minutos enviados y transcritos": a check only
// when every minute so far is transcribed, a clock while one waits, a warning
// when one failed.
class APP_EXPORT MinutesMark : public QWidget
{
    Q_OBJECT

public:
    explicit MinutesMark(QWidget *parent = nullptr);
    void setProgress(LiveTranscript::Progress progress);
    LiveTranscript::Progress progress() const { return _progress; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LiveTranscript::Progress _progress = LiveTranscript::Progress::allTranscribed;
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

    // `still`: the recording is paused, so the dots stop pulsing (nothing is
    // being heard) and the bar holds where the minute stopped.
    void setContent(const QString &text, double progress, bool still = false);
    QString text() const;
    double progress() const;
    bool animating() const;
    bool still() const { return _still; }
    // Opacity of dot `i` (0, 1, 2) at animation value `v` (0 to 1).
    static double dotOpacity(int i, double v);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Dots;
    bool _withDots;
    bool _still = false;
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

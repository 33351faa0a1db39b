#pragma once

#include "app_export.h"

#include <QWidget>

class BottomAnchoredScroll;
class AppButton;
class AppSkeleton;
class DesktopColumns;
class DesktopWaveform;
class KeyHint;
class SessionRecordingViewModel;
class MinutesMark;
class RecordingNotice;
class SlowConnectionBanner;
class TextLine;
class TextLink;
class ThinProgressBar;
class TranscriptChat;
class TranscribingBubble;

// The recording screen in a desktop window: a page with the patient in the
// header, the recording card (status, the large clock, level bars or file
// progress, pause and finish with their keys), the privacy note with the way
// into the mini window, the recap of the last session and the live
// transcript. Space pauses and Ctrl+Enter finishes, through the same guarded
// actions as the buttons, while the page shows, except inside a text field.
class APP_EXPORT SessionRecordingDesktop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSideBySideFrom = 804;
    static constexpr int kTranscriptMaxHeight = 440;
    static constexpr int kTranscriptMinHeight = 160;

    explicit SessionRecordingDesktop(SessionRecordingViewModel *model, QWidget *parent = nullptr);

    SessionRecordingViewModel *model() const { return _model; }
    DesktopColumns *columns() const { return _columns; }
    void refresh();

    // The guarded actions behind the buttons and the keys.
    void togglePauseAction();
    void finishAction();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitTranscript();

    SessionRecordingViewModel *_model;
    TextLine *_eyebrow;
    TextLine *_title;
    AppButton *_miniButton = nullptr;
    AppSkeleton *_skeleton;
    QWidget *_statusDot;
    TextLine *_status;
    TextLine *_source;
    TextLink *_change;
    TextLine *_elapsed;
    QWidget *_fileBox;
    ThinProgressBar *_fileProgress;
    QWidget *_speedRow;
    TextLine *_speedText;
    AppButton *_speedButton;
    DesktopWaveform *_waveform;
    TextLine *_minutesSent;
    MinutesMark *_minutesMark;
    AppButton *_pause;
    AppButton *_finish;
    KeyHint *_spaceHint;
    SlowConnectionBanner *_slowBanner;
    RecordingNotice *_storeNotice;
    RecordingNotice *_uploadNotice;
    TextLine *_error;
    TextLine *_keyNotice;
    TextLine *_privacyLine = nullptr;
    QWidget *_miniLine = nullptr;
    QWidget *_repaso;
    TextLine *_repasoText;
    BottomAnchoredScroll *_chatScroll;
    TranscriptChat *_chat;
    TextLine *_transcriptEmpty;
    TranscribingBubble *_transcribing;
    DesktopColumns *_columns;
    quint64 _shownRevision = ~quint64(0);
};

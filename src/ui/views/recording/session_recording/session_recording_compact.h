#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppSkeleton;
class BottomAnchoredScroll;
class SessionRecordingViewModel;
class MinutesMark;
class RecordingNotice;
class SlowConnectionBanner;
class StatusChip;
class TextLine;
class ThinProgressBar;
class TranscriptChat;
class TranscribingBubble;

// The recording screen in a narrow window: the patient in the top bar, the
// recording panel (status, clock, level bars or file progress, minutes sent),
// the live transcript filling the rest, and pause and finish at the bottom.
// It shows the model it is given and keeps no state of its own.
class APP_EXPORT SessionRecordingCompact : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxContentWidth = 760;

    explicit SessionRecordingCompact(SessionRecordingViewModel *model, QWidget *parent = nullptr);

    SessionRecordingViewModel *model() const { return _model; }
    // The kind of session under the patient's name.
    static QString kindLabel(const SessionRecordingViewModel &model);
    // The line under the minutes: where the audio is, and that the screen may lock.
    static QString privacyText(bool onDisk);

    // Redraws from the model; a transcript that did not move is left alone.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Waveform;

    // What the pause and finish buttons do, and Space and Ctrl+Enter with them.
    void togglePauseAction();
    void finishAction();

    SessionRecordingViewModel *_model;
    TextLine *_title;
    TextLine *_kind;
    StatusChip *_modality;
    AppSkeleton *_skeleton;
    TextLine *_status;
    StatusChip *_immediateChip;
    StatusChip *_systemAudioChip;
    TextLine *_elapsed;
    QWidget *_fileBox;
    ThinProgressBar *_fileProgress;
    TextLine *_fileName;
    StatusChip *_speedChip;
    AppButton *_speedButton;
    Waveform *_waveform;
    TextLine *_minutesSent;
    MinutesMark *_minutesMark;
    SlowConnectionBanner *_slowBanner;
    RecordingNotice *_storeNotice;
    RecordingNotice *_uploadNotice;
    TextLine *_error;
    TextLine *_keyNotice;
    TextLine *_privacy = nullptr;
    BottomAnchoredScroll *_transcriptScroll;
    TranscriptChat *_chat;
    QWidget *_empty;
    TranscribingBubble *_bubble;
    AppButton *_pause;
    AppButton *_finish;
    quint64 _shownRevision = ~quint64(0);
};

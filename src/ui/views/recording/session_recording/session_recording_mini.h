#pragma once

#include "app_export.h"

#include <QColor>
#include <QWidget>

class DesktopWaveform;
class SessionRecordingViewModel;
class TextLine;

// The recording screen inside the small always-on-top mini window: status,
// clock, the last level bars, pause and finish, and the way back to the full
// window. Its colours are fixed (a dark panel in either theme). Pressing
// anywhere but on a button and dragging moves the window.
class APP_EXPORT SessionRecordingMini : public QWidget
{
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0xFF13221C;
    static constexpr QRgb kSecondaryText = 0xFFB9C9C1;
    static constexpr QRgb kRecording = 0xFFF2937A;
    static constexpr QRgb kPaused = 0xFFE8B55C;
    static constexpr QRgb kPausedBars = 0xFFA3B3AC;
    static constexpr QRgb kResume = 0xFF7FCBAE;
    static constexpr QRgb kResumeText = 0xFF13221C;
    static constexpr QRgb kFinish = 0xFFB23A1E;
    static constexpr int kRecentLevels = 12;

    explicit SessionRecordingMini(SessionRecordingViewModel *model, QWidget *parent = nullptr);

    SessionRecordingViewModel *model() const { return _model; }
    void refresh();

    void togglePauseAction();
    void finishAction();

    class MiniButton;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    SessionRecordingViewModel *_model;
    QWidget *_dot;
    TextLine *_status;
    TextLine *_elapsed;
    DesktopWaveform *_waveform;
    MiniButton *_pause;
    MiniButton *_finish;
    TextLine *_detail;
};

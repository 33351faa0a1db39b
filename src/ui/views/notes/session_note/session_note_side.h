#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppScrollArea;
class AppSkeleton;
class HighlightedText;
class NoteResumen;
class QLineEdit;
class QVBoxLayout;
class SessionNoteViewModel;
class TextLine;
class TranscriptChat;

// The note screen's summary ("Resumen") and transcript ("Transcripción")
// panels over one model: the summary of the content on screen, and the
// transcript with its search box, full-text switch and the turn to bring
// into view. Updated in place on every change.
class APP_EXPORT SessionNoteSide : public QWidget
{
    Q_OBJECT

public:
    enum class Panel { resumen, transcripcion };

    SessionNoteSide(SessionNoteViewModel *model, Panel panel, bool desktop, QWidget *parent = nullptr);
    void refresh();
    // Desktop: the transcript scrolls within `height`, the summary within
    // `height` + 60, each in its own area.
    void setHeightBudget(int height);

private:
    void refreshResumen();
    void refreshTranscript();

    SessionNoteViewModel *_model;
    Panel _panel;
    bool _desktop;
    // Summary
    NoteResumen *_resumen = nullptr;
    QWidget *_resumenLoading = nullptr;
    AppScrollArea *_resumenScroll = nullptr;
    // Transcript
    TextLine *_sinSesion = nullptr;
    TextLine *_transcribing = nullptr;
    AppSkeleton *_sample = nullptr;
    QWidget *_tools = nullptr;
    QLineEdit *_search = nullptr;
    AppButton *_fullText = nullptr;
    TextLine *_sinResultados = nullptr;
    HighlightedText *_texto = nullptr;
    TranscriptChat *_chat = nullptr;
    TextLine *_sinTranscripcion = nullptr;
    AppScrollArea *_chatScroll = nullptr;
};

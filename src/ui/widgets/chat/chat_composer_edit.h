#pragma once

#include "app_export.h"

#include <QPlainTextEdit>

// The text field of a chat composer: grows from one to five lines, holds at
// most 2000 whole characters (pasted text is cut between characters, never
// inside one, and the cut is reported), sends with Enter or the keypad's
// Enter and breaks the line with Shift+Enter. A held Enter's repeats are
// ordinary keys. Names and messages are plain text.
class APP_EXPORT ChatComposerEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int kMaxLength = 2000;
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 5;

    explicit ChatComposerEdit(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setHint(const QString &hint) { setPlaceholderText(hint); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Enter (without Shift) was pressed: the composer decides what to send.
    void sendRequested();
    // Every change of the text.
    void edited(const QString &text);
    // What was pasted or typed did not fit and was cut; `notice` says so.
    void textCut(const QString &notice);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onTextChanged();
    // Takes the height of the lines the text has, in the font and margins the
    // field has now (a style sheet may change both once it is polished).
    void fitLines();
    int heightForLines(int lines) const;
    bool _trimming = false;
};

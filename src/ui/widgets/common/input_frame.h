#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

// The decoration of every text field: a `surface` box with corner radius 10,
// a 1 px `borderStrong` outline that becomes 2 px `primary` while the field
// has focus, `danger` on errors, and 16 x 14 of padding around the editor it
// wraps. The editor itself is drawn bare.
class APP_EXPORT InputFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPaddingH = 16;
    static constexpr int kPaddingV = 14;
    static constexpr double kRadius = 10;

    explicit InputFrame(QWidget *editor, QWidget *parent = nullptr);

    QWidget *editor() const { return _editor; }
    // The widget that takes the typing: the editor, or the field inside an
    // editor row (a glyph beside a line edit).
    QWidget *field() const { return _field; }
    void setError(bool error);
    bool hasError() const { return _error; }
    bool editorHasFocus() const;

    // Removes the frame, background and padding of a QLineEdit, QTextEdit or
    // QPlainTextEdit so only the decoration around it shows.
    static void makeBare(QWidget *editor);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<QWidget> _editor;
    QPointer<QWidget> _field;
    bool _error = false;
};

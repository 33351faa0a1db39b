#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class InputFrame;
class QLineEdit;
class QTextEdit;
class TextController;
class TextLine;

// A text field with the shared decoration, optionally with a label above it
// and a footnote below. One-line fields (maxLines 1) are line edits; others
// grow from minLines to maxLines lines of 24 px and then scroll.
class APP_EXPORT AppTextArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kLineHeight = 24;
    // The text style of what is typed: a field of its own drawing (a date
    // to pick) writes with it to look like the rest.
    static AppTextStyle textStyle();

    // What the keyboard's action key does. Only "send" changes behaviour on
    // the desktop: Enter sends, Shift+Enter starts a new line.
    enum class InputAction { unspecified, send };
    // Kept for the callers' intent; desktop keyboards have no layouts per kind.
    enum class KeyboardType { text, phone, emailAddress, number, decimalNumber };
    // Receives the text before and after an edit and answers the text to keep.
    using InputFilter = std::function<QString(const QString &before, const QString &after)>;

    struct Params {
        QString label;
        QString footnote;
        QString hint;
        QString initialValue;
        // Not owned; when given, the field shows and updates its text.
        TextController *controller = nullptr;
        std::function<void(const QString &)> onChanged;
        std::function<void(const QString &)> onSubmitted;
        int minLines = 1;
        // Absent: no limit.
        std::optional<int> maxLines;
        InputAction textInputAction = InputAction::unspecified;
        KeyboardType keyboardType = KeyboardType::text;
        QList<InputFilter> inputFormatters;
    };

    explicit AppTextArea(Params params, QWidget *parent = nullptr);
    ~AppTextArea() override;

    // Updates label, footnote, hint, callbacks, filters and line counts in
    // place; the typed text stays. The kind of editor (one line or several)
    // is fixed when the field is created.
    void setParams(Params params);
    const Params &params() const { return _params; }

    QString text() const;
    void setText(const QString &text);
    bool isSingleLine() const;
    int effectiveMinLines() const;
    // Lines the field shows now (between the minimum and the maximum).
    int visibleLines() const;

    // The editor (a QLineEdit or a QTextEdit) and the decorated box around it.
    QWidget *editor() const;
    InputFrame *frame() const { return _frame; }
    TextLine *labelLine() const { return _label; }
    TextLine *footnoteLine() const { return _footnote; }

protected:
    // A field with no label, placeholder or caption has no name a screen
    // reader could read: its screen's mistake, reported when it shows.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyParams();
    void onEdited(const QString &text);
    void bindController(TextController *controller);
    void fitHeight();
    void applyLineHeight();
    void submit();

    Params _params;
    bool _singleLine;
    TextLine *_label = nullptr;
    TextLine *_footnote = nullptr;
    InputFrame *_frame = nullptr;
    QLineEdit *_line = nullptr;
    QTextEdit *_text = nullptr;
    QPointer<TextController> _controller;
    QString _lastText;
    bool _updating = false;
};

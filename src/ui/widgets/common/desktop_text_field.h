#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/widgets/common/app_text_area.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QTextEdit;

// The text field of the desktop editors. It reads its initial value when it
// is created (an editor that shows another item makes a new field), and
// reports every change of the whole text; `setText` shows a value changed
// elsewhere (the other layout of its page) without reporting it. Several lines grow from `minLines`
// to `maxLines` and then scroll.
class APP_EXPORT DesktopTextField : public QWidget
{
    Q_OBJECT

public:
    using KeyboardType = AppTextArea::KeyboardType;
    enum class InputKind { text, multiline, phone, emailAddress, number, decimalNumber };

    struct Params {
        QString initialValue;
        std::function<void(const QString &)> onChanged;
        QString hint;
        int minLines = 1;
        int maxLines = 1;
        bool readOnly = false;
        bool compact = false;
        std::optional<KeyboardType> keyboardType;
        QString semanticLabel;
    };

    explicit DesktopTextField(Params params, QWidget *parent = nullptr);

    QString text() const;
    // Nothing changes (the caret included) when the field already shows it.
    void setText(const QString &text);
    bool isMultiLine() const { return _params.maxLines != 1; }
    bool isReadOnly() const { return _params.readOnly; }
    InputKind inputKind() const;
    // Sentences start in upper case everywhere but in number fields.
    bool capitalizesSentences() const;
    AppTextStyle textStyle() const;
    QMargins contentPadding() const;
    double radius() const { return _params.compact ? 10 : 12; }
    bool hasEditorFocus() const;
    // Lines shown now, between the minimum and the maximum.
    int visibleLines() const;

    QWidget *editor() const;
    // The label shown with the field (DesktopField gives it; else the text
    // line or label laid out right above it): the editor's accessible name
    // unless `semanticLabel` gives one. Without both, the placeholder names
    // it; a field with none of them is a mistake of its screen and is
    // reported when it is shown.
    void setLabel(const QString &label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void edited(const QString &text);
    void fitHeight();
    void applyAccessibleName();
    QString labelAbove() const;
    void applyLineHeight();
    int fieldHeight() const;

    Params _params;
    QLineEdit *_line = nullptr;
    QTextEdit *_text = nullptr;
    bool _applying = false;
    bool _settingText = false;
    QString _label;
};

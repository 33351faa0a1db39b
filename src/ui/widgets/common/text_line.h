#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/painted_text.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

// A paragraph of text in one of the shared styles: every line is exactly the
// style's line height (QLabel has no line height), letter spacing and
// tabular figures come from the style, and the colour is a palette role read
// at paint time so the text follows the theme. It wraps unless limited to one
// line, and can end its last allowed line with an ellipsis.
class APP_EXPORT TextLine : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    // A further piece of the same paragraph in its own style and colour.
    struct Run {
        QString text;
        AppTextStyle style;
        ThemeColor color;
        bool operator==(const Run &) const = default;
    };

    explicit TextLine(QWidget *parent = nullptr);
    TextLine(const QString &text, const AppTextStyle &style, ThemeColor color = PaletteRole::text,
             QWidget *parent = nullptr);
    ~TextLine() override;

    void setText(const QString &text);
    // The text as given (before any upper-casing).
    QString text() const { return _text; }
    // The text as drawn (upper-cased when asked, runs appended).
    QString displayText() const;

    void setStyle(const AppTextStyle &style);
    const AppTextStyle &style() const { return _style; }
    void setColor(ThemeColor color);
    ThemeColor color() const { return _color; }
    // A colour that does not follow the theme, for texts on the fixed dark
    // panels of the sign-in screen; nothing returns to the palette role.
    void setFixedColor(std::optional<QColor> color);
    std::optional<QColor> fixedColor() const { return _fixedColor; }
    // 0: as many lines as the text needs; 1: one line that never wraps.
    void setMaxLines(int maxLines);
    int maxLines() const { return _maxLines; }
    void setElide(bool elide);
    bool elide() const { return _elide; }
    void setUpperCase(bool upperCase);
    void setAlignment(Qt::Alignment alignment);
    void setRuns(QList<Run> runs);
    const QList<Run> &runs() const { return _runs; }
    // Announced as a heading to assistive technology.
    void setHeading(bool heading);
    bool isHeading() const { return _heading; }

    QString paintedText() const override { return displayText(); }
    QAccessible::Role paintedRole() const override
    {
        return _heading ? QAccessible::Heading : QAccessible::StaticText;
    }

    // Lines the text takes at `width` (held to maxLines; at least 1).
    int lineCount(double width) const;
    // Whether the last allowed line is cut short at the current width.
    bool isElided() const;
    // Width of the text on one line, without wrapping.
    double naturalWidth() const;
    // A one-line text that elides asks for its whole width and gives it up
    // only down to its first few characters and the ellipsis ("Luc…"), or
    // the whole text when that is shorter: a neighbour that stretches cannot
    // squeeze it to nothing.
    static constexpr int kElisionFloorCharacters = 3;
    double elisionFloor() const;
    // The boxes of the drawn lines (text width by line height), for
    // placeholders while loading.
    QList<QRectF> lineRects() const;

    // For elements that paint a one-line label themselves: the width of the
    // text, and the text drawn in a line box of the style's line height whose
    // top left corner is `topLeft`.
    static double advance(const QString &text, const AppTextStyle &style);
    static void paintLine(QPainter &painter, const QPointF &topLeft, const QString &text, const AppTextStyle &style,
                          const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout;
    const Layout &layoutFor(double width) const;
    void invalidate();
    void applySizePolicy();
    double lineHeight() const;

    QString _text;
    AppTextStyle _style;
    ThemeColor _color = PaletteRole::text;
    std::optional<QColor> _fixedColor;
    QList<Run> _runs;
    int _maxLines = 0;
    bool _elide = false;
    bool _upperCase = false;
    bool _heading = false;
    Qt::Alignment _alignment = Qt::AlignLeft;
    mutable std::unique_ptr<Layout> _layout;
    mutable double _naturalWidth = -1;
};

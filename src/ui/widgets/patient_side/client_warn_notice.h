#pragma once

#include "app_export.h"

#include <QWidget>

class IconGlyph;
class TextLine;

// A warning inside a patient page: a box rounded by 12 in the warning
// background colour, 14 inside at the sides and 12 above and below, holding
// the warning icon (16, warning colour, 1 below the text's top) and, 10 to
// its right, the text (sans 500, 13 on 19) filling the rest of the width.
class APP_EXPORT ClientWarnNotice : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRadius = 12;
    static constexpr int kSideInset = 14;
    static constexpr int kEndInset = 12;
    static constexpr int kGap = 10;
    static constexpr int kIconSize = 16;
    static constexpr int kIconDrop = 1;

    explicit ClientWarnNotice(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

    IconGlyph *icon() const { return _icon; }
    TextLine *textLine() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconGlyph *_icon;
    TextLine *_text;
};

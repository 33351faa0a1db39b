#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QList>
#include <QWidget>

#include <optional>

class TextLine;

// A bordered field showing a link: a link icon, the text (two lines at most,
// cut with an ellipsis, taking the free width) and the trailing actions,
// which the text never pushes out.
class APP_EXPORT AccountLinkField : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString text;
        // Taken over.
        QList<QWidget *> trailing;
        std::optional<ThemeColor> iconColor;
    };

    explicit AccountLinkField(Params params, QWidget *parent = nullptr);

    TextLine *textLine() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextLine *_text = nullptr;
};

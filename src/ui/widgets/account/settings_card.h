#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/widgets/common/app_card.h"

#include <QList>
#include <QMargins>
#include <QString>

#include <optional>

class QVBoxLayout;
class TextLine;

// A card of the desktop settings pages: one column stretched to the card's
// width with the given gap. With a title the first entry is its heading (the
// desktop small heading unless another style is given), sharing its line with
// the trailing element when there is one; without a title there is no heading
// line and the trailing element is not shown. The children follow.
class APP_EXPORT SettingsCard : public AppCard
{
    Q_OBJECT

public:
    struct Params {
        std::optional<QString> title;
        std::optional<AppTextStyle> titleStyle;
        // Children and trailing element are taken over.
        QWidget *trailing = nullptr;
        QList<QWidget *> children;
        QMargins padding{20, 20, 20, 20};
        int gap = 16;
    };

    explicit SettingsCard(Params params, QWidget *parent = nullptr);

    // The heading's text, or nullptr without a title.
    TextLine *titleLine() const { return _title; }
    // The line of the title and the trailing element, or nullptr.
    QWidget *headingLine() const { return _heading; }

    void addChild(QWidget *child);

private:
    QVBoxLayout *_column;
    TextLine *_title = nullptr;
    QWidget *_heading = nullptr;
};

#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/widgets/common/desktop_breadcrumb.h"
#include "ui/widgets/common/responsive_box.h"

#include <optional>

class TextLine;
class WrapRow;

// The head of a desktop page: breadcrumbs, then the title block (eyebrow,
// title, subtitle, an optional leading avatar or icon) with the page's actions
// at the right, moving below the title when the width does not hold both.
class APP_EXPORT DesktopPageHeader : public ResponsiveBox
{
    Q_OBJECT

public:
    struct Params {
        QString title;
        QString eyebrow;
        QString subtitle;
        QList<DesktopBreadcrumb> breadcrumbs;
        // Leading element and actions are taken over.
        QWidget *leading = nullptr;
        QList<QWidget *> actions;
        std::optional<AppTextStyle> titleStyle;
    };

    static constexpr int kTitleMinWidth = 280;
    static constexpr int kGap = 16;
    static constexpr int kActionGap = 10;

    explicit DesktopPageHeader(Params params, QWidget *parent = nullptr);

    TextLine *titleLine() const { return _title; }
    // The breadcrumb line, or nullptr without breadcrumbs.
    WrapRow *breadcrumbLine() const { return _crumbs; }
    WrapRow *actionsRow() const { return _actions; }
    // Whether the actions stand beside the title at `width`.
    bool actionsBesideTitleAt(int width) const;

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    int titleBlockWidth(int width) const;
    int titleBlockHeight(int blockWidth) const;
    void placeTitleBlock(const QRect &rect) const;

    Params _params;
    WrapRow *_crumbs = nullptr;
    QPointer<QWidget> _leading;
    QWidget *_texts = nullptr;
    TextLine *_title = nullptr;
    WrapRow *_actions = nullptr;
};

#pragma once

#include "app_export.h"
#include "core/async.h"
#include "ui/widgets/common/responsive_box.h"

#include <functional>

// The two panes of the desktop screens that edit a collection in place: the
// list at a fixed width on the left and the editor of the selected item
// filling the rest; below `listWidth + gap + detailMinWidth` (840) the list
// stands above the editor in the page's own scroll. Both panes are the same
// widgets in either arrangement, so text being typed, scroll positions and
// open cards survive a change of window width.
class APP_EXPORT DesktopListDetail : public ResponsiveBox
{
    Q_OBJECT

public:
    using Action = std::function<core::Task<>()>;

    static constexpr int kRevealMs = 250;

    struct Params {
        // Both taken over.
        QWidget *list = nullptr;
        QWidget *detail = nullptr;
        double listWidth = 300;
        double detailMinWidth = 520;
        double gap = 20;
    };

    explicit DesktopListDetail(Params params, QWidget *parent = nullptr);

    // The holders of the two panes ("desktop-list", "desktop-detail").
    QWidget *listPane() const { return _listPane; }
    QWidget *detailPane() const { return _detailPane; }
    // The editor side; replacing it keeps the holder. None (a list that could
    // not load has nothing to edit): the list alone takes the whole width,
    // with no empty editor card beside it.
    void setDetail(QWidget *detail);
    QWidget *detail() const { return _detail; }

    bool oneColumnAt(double width) const;
    // The arrangement of the latest layout pass (cleared before the first).
    bool isOneColumn() const { return _oneColumn; }

    // Called from inside the list after the selection changed: in one column,
    // scrolls the page so the editor comes into view once laid out. Nothing
    // without an enclosing list-detail.
    static void revealDetail(QWidget *context);
    // Runs `action`, waits for it, and then, when `context` still exists,
    // reveals the editor. A failing action reveals nothing and fails on.
    static core::Task<> selectAndReveal(QPointer<QWidget> context, Action action);
    // An action that completes at once.
    static Action now(std::function<void()> action);

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    void reveal();
    void scrollDetailIntoView();

    Params _params;
    QWidget *_listPane;
    QWidget *_detailPane;
    QPointer<QWidget> _detail;
    mutable bool _oneColumn = false;
};

#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"

#include <QMenu>

#include <functional>

// The kit's menu, a QMenu in the kit's look: a `surface` panel with corner
// radius 12 and a hairline in `border`, rows 36 high with an optional icon
// before the label, dividers in `border`, and destructive entries in
// `danger`. The row under the pointer or the keyboard lies on a
// `surfaceMuted` veil (a `danger` one for destructive entries). Keys,
// accessibility and closing are QMenu's own; it never runs an event loop of
// its own: `popup` shows it and returns.
class APP_EXPORT AppMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 36;
    static constexpr int kPadding = 6;
    static constexpr double kRadius = 12;
    static constexpr int kIconSize = 18;
    static constexpr int kMinimumWidth = 180;

    explicit AppMenu(QWidget *parent = nullptr);

    // An entry; `danger` draws it in the alert colour (deleting, ending).
    QAction *addAction(AppIcon icon, const QString &text, std::function<void()> callback, bool danger = false);
    QAction *addAction(const QString &text, std::function<void()> callback, bool danger = false);
    // A checkable entry drawn with a check while `checked`.
    QAction *addChoice(const QString &text, bool checked, std::function<void()> callback);
    QAction *addDivider();

    static bool isDanger(const QAction *action);
    static AppIcon iconOf(const QAction *action);

    // Opens just below `anchor`, its left edge on the anchor's (or its right
    // edge on the anchor's with Qt::AlignRight), moved inside the screen.
    void popup(QWidget *anchor, Qt::Alignment alignment = Qt::AlignLeft);
    using QMenu::popup;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

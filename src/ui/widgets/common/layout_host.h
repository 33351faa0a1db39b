#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

// Holds the two layouts of one screen over one view model: the compact view
// and the desktop layout. Screens on the therapist's shell routes show the
// desktop layout exactly when the shell shows its sidebar; the others from a
// media width of 840. Each layout is built the first time it is needed and
// kept afterwards, so scroll positions and open cards survive every switch.
// A layout that is a ModelStateLayout takes the view model's state each time
// it is shown: what was typed or chosen in the other layout meanwhile.
class APP_EXPORT LayoutHost : public QWidget
{
    Q_OBJECT

public:
    enum class Rule {
        shellSidebar, // desktop exactly while the enclosing shell shows its sidebar
        windowWidth,  // desktop from a media width of 840
    };
    using Factory = std::function<QWidget *()>;

    LayoutHost(Factory compact, Factory desktop, Rule rule = Rule::shellSidebar, QWidget *parent = nullptr);

    bool showsDesktop() const { return _showsDesktop; }
    QWidget *compactView() const { return _compact; }
    QWidget *desktopView() const { return _desktop; }
    QWidget *currentView() const { return _showsDesktop ? _desktop : _compact; }

    // Decides again now (otherwise done when shown, resized or when the shell's
    // sidebar comes or goes).
    void refresh();

signals:
    void layoutChanged(bool desktop);

protected:
    bool event(QEvent *event) override;

private:
    bool wantsDesktop() const;
    void watchScope();

    Factory _compactFactory;
    Factory _desktopFactory;
    Rule _rule;
    QStackedLayout *_stack;
    QPointer<QWidget> _compact;
    QPointer<QWidget> _desktop;
    // Each layout's own size policy, which it has back while it is shown.
    QSizePolicy _compactPolicy;
    QSizePolicy _desktopPolicy;
    QPointer<QObject> _watchedScope;
    bool _decided = false;
    bool _showsDesktop = false;
};

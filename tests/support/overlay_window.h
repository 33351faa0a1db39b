#pragma once

// A main window in miniature for tests of overlays: a page stack with a
// "/home" page holding a text field, the overlay host above it and the
// navigation service, with every popup route event written down.

#include "core/navigation_service.h"
#include "core/overlay_host.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace testing_support {

struct OverlayWindow {
    explicit OverlayWindow(QSize size = QSize(600, 800))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        stack = new QStackedWidget(window.get());
        stack->setGeometry(0, 0, size.width(), size.height());
        navigation.setPageFactory([this](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            pageField = new QLineEdit(page);
            pageField->setObjectName("page-field");
            return page;
        });
        navigation.attach(stack);
        navigation.clearStackAndShow("/home");
        host = new core::OverlayHost(window.get(), &navigation);
        QObject::connect(&navigation, &core::NavigationService::routeEvent,
                         [this](core::RouteEventKind kind, const QString &route, bool isPopup, const QString &) {
                             if (!isPopup)
                                 return;
                             popupEvents << QString(kind == core::RouteEventKind::Push ? "push " : "pop ") + route;
                         });
        window->show();
    }

    ~OverlayWindow()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    core::NavigationService navigation;
    std::unique_ptr<QWidget> window;
    QStackedWidget *stack = nullptr;
    core::OverlayHost *host = nullptr;
    QLineEdit *pageField = nullptr;
    QStringList popupEvents;
};

} // namespace testing_support

#pragma once

// The application's root in miniature for tests of the desktop shell: the
// navigator inside a DesktopShell, the overlay host over the shell's page
// area, the dialog service on it, fake neighbouring services and virtual time.
// Every page is a widget named after its route with a text field, and each
// page's width class is written down when it is built.

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_shell_services.h"
#include "ui/widgets/common/desktop_shell.h"
#include "ui/widgets/common/desktop_shell_scope.h"
#include "ui/widgets/common/navigation_route_source.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace testing_support {

// Route tracking whose leave guards answer as the test says.
class GuardedRouteSource final : public NavigationRouteSource
{
public:
    using NavigationRouteSource::NavigationRouteSource;

    bool mayLeave = true;
    int asked = 0;

    core::Task<bool> confirmLeave() override
    {
        ++asked;
        co_return mayLeave;
    }
};

struct ShellWindow {
    explicit ShellWindow(int width = 1200, int height = 800, bool patient = false)
    {
        services.profile = ShellProfile{QStringLiteral("María José"), QStringLiteral("Pérez"), {}};
        services.credits = ShellCredits{12.5, 7, 10};
        services.patientSession = patient;
        navigation.setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            auto *layout = new QVBoxLayout(page);
            auto *field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("page-field"));
            layout->addWidget(field);
            layout->addStretch(1);
            return page;
        });
        auto *navigator = new QStackedWidget;
        navigator->setObjectName(QStringLiteral("navigator"));
        routes = std::make_unique<GuardedRouteSource>(&navigation);
        shell = std::make_unique<DesktopShell>(
            navigator, DesktopShellModel::Dependencies{routes.get(), &navigation, &dialogs, &services, &clock});
        host = new core::OverlayHost(shell->content(), &navigation);
        dialogs.attach(host);
        navigation.attach(navigator);
        shell->resize(width, height);
        shell->show();
    }

    ~ShellWindow()
    {
        shell.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void show(const QString &route)
    {
        navigation.clearStackAndShow(route);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QWidget *page() const { return navigation.currentPage(); }
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return shell->findChild<T *>(name);
    }

    FakeScheduler clock;
    FakeShellServices services;
    core::NavigationService navigation;
    core::DialogService dialogs;
    std::unique_ptr<GuardedRouteSource> routes;
    std::unique_ptr<DesktopShell> shell;
    core::OverlayHost *host = nullptr;
};

} // namespace testing_support

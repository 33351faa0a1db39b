#pragma once

// The application's root in miniature for tests of the desktop shell: the
// navigator inside a DesktopShell, the overlay host over the shell's page
// area, the dialog service on it, fake neighbouring services and virtual time.
// Every page is a widget named after its route with a text field. The shell
// reads the routes either through a source whose leave guards answer as the
// test says, or through the application's own route tracking.

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_shell_services.h"
#include "services/shell/current_route_service.h"
#include "ui/widgets/shell/current_route_source.h"
#include "ui/widgets/shell/desktop_shell.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/widgets/shell/navigation_route_source.h"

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
    enum class Routes { guarded, tracked };

    explicit ShellWindow(int width = 1200, int height = 800, bool patient = false, Routes kind = Routes::guarded)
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
        if (kind == Routes::tracked) {
            tracking = std::make_unique<CurrentRouteService>();
            tracking->observe(navigation);
            routes = std::make_unique<CurrentRouteSource>(tracking.get());
        } else {
            auto source = std::make_unique<GuardedRouteSource>(&navigation);
            guarded = source.get();
            routes = std::move(source);
        }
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
    std::unique_ptr<CurrentRouteService> tracking;
    std::unique_ptr<ShellRouteSource> routes;
    // The guarded source, when the window uses it.
    GuardedRouteSource *guarded = nullptr;
    std::unique_ptr<DesktopShell> shell;
    core::OverlayHost *host = nullptr;
};

} // namespace testing_support

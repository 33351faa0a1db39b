#pragma once

#include "app_export.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <stdexcept>

class QWidget;

namespace core {
class NavigationService;
}

// How a page enters: at once, or fading in over 300 ms.
enum class PageKind { standard, fade };

struct APP_EXPORT RouteDefinition {
    QString path;           // "/session-prep-view"
    QString screen;         // "SessionPrepView"
    PageKind page = PageKind::standard;
    QString argumentsClass; // "SessionPrepViewArguments"
    // The route cannot be opened without its arguments.
    bool argumentsRequired = false;
};

// A route opened with an argument object of another class, or without the
// arguments it requires. A programming error: every navigation method passes
// the right class.
class APP_EXPORT RouteArgumentsError : public std::invalid_argument
{
public:
    RouteArgumentsError(const QString &path, const QString &expectedClass, const QString &foundClass);

    QString path() const { return _path; }
    QString expectedClass() const { return _expectedClass; }
    // Empty when no arguments were given.
    QString foundClass() const { return _foundClass; }

private:
    QString _path;
    QString _expectedClass;
    QString _foundClass;
};

// The one table of screens: every screen by its path, the argument class it
// reads, what it gets when opened without arguments, and how its page enters.
// The main window's navigation builds every page through it.
class APP_EXPORT AppRouter
{
public:
    // Builds the screen of a route from its argument object, which is always of
    // the route's own class (the defaults when none was given).
    using ScreenBuilder = std::function<QWidget *(const QString &path, const QVariant &arguments)>;

    AppRouter();

    // "/" + the class name split before each capital, lower-cased, joined by
    // "-": SessionPrepView -> "/session-prep-view", AskAiView -> "/ask-ai-view".
    static QString pathForScreen(QStringView screenClass);

    // The 54 routes, in table order.
    const QList<RouteDefinition> &routes() const { return _routes; }
    // The paths of the fade pages.
    QSet<QString> fadeRoutes() const;

    // The page for a navigation request, or nullptr when the path component of
    // `name` is no route. Throws RouteArgumentsError for arguments of another
    // class, or none where the route requires them.
    QWidget *generate(const QString &name, const QVariant &arguments) const;

    // The argument object a route gets when opened without one; invalid for
    // routes whose arguments are required and for paths that are no route.
    QVariant defaultArguments(const QString &path) const;

    // Makes this table the navigation's page factory and hands it the fade pages.
    void installOn(core::NavigationService &navigation) const;

private:
    struct Entry {
        RouteDefinition definition;
        QMetaType argumentsType;
        QVariant defaults; // invalid when the arguments are required
        ScreenBuilder build;
    };

    template<class Arguments>
    void add(const char *screen, PageKind page, ScreenBuilder build);

    QList<Entry> _entries;
    QList<RouteDefinition> _routes;
};

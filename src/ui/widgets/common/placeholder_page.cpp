/*
 * Shows a route's path centred on the page and offers path and arguments both as accessors and as
 * dynamic properties.
 */
#include "ui/widgets/common/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &path, const QVariant &arguments, QWidget *parent)
    : QWidget(parent), _path(path), _arguments(arguments)
{
    setObjectName(QStringLiteral("placeholder-page"));
    setProperty("routePath", path);
    setProperty("routeArguments", arguments);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(path, this);
    // Keeps a path that looks like markup shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("placeholder-page-path"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

#include "moc_placeholder_page.cpp"

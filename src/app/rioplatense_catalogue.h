#pragma once

#include "app_export.h"

#include <QTranslator>

// Our own words for the texts of Qt's file dialogs where Qt's Spanish
// catalogue speaks Spain's Spanish ("fichero", "Ficheros de tipo") or has no
// text at all ("Folder"). Installed after Qt's catalogue, so Qt asks it first;
// a text it does not hold falls through to Qt's.
class APP_EXPORT RioplatenseCatalogue final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

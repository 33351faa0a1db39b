#pragma once

#include "app_export.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The faces the application ships as resources under ":/fonts/": Figtree for
// text (400, 500, 600, 700, 800), Bricolage Grotesque for display text (600),
// and the Lucide and Material Icons icon fonts. The text faces carry tabular
// figures in their digit glyphs, so every style gets them without OpenType
// feature switches.
class APP_EXPORT AppFonts
{
public:
    AppFonts() = delete;

    // Adds every bundled face to the application font database; call it once
    // the QGuiApplication exists and before the first screen is built.
    // Returns one message per face that failed to load or reported a family
    // other than the one the styles ask for; empty when all went well. Only
    // the first call does the work: later calls return its result again.
    static QStringList loadAll();

    static QString textFamily();
    static QString displayFamily();
    // The family names as the icon fonts report them (after loadAll(); the
    // known names before).
    static QString iconFamily();
    // No screen draws with Material Icons at start-up: loadAll() leaves that
    // face out, and the first call here (with the QGuiApplication in place)
    // adds it.
    static QString materialFamily();

    // Licence texts of the two text fonts for the licences page, Figtree
    // first. Read from the resources on every call, so nothing is held in
    // memory until the page asks for them.
    static QList<QPair<QString, QString>> licenseEntries();
};

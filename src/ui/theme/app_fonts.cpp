#include "ui/theme/app_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppFonts, "halvora.ui.fonts")

namespace {

const QString kTextFamily = QStringLiteral("Figtree");
const QString kDisplayFamily = QStringLiteral("Bricolage Grotesque");
const QString kLucideFamily = QStringLiteral("lucide");
const QString kMaterialFamily = QStringLiteral("Material Icons");

const QString kLucideFile = QStringLiteral(":/fonts/lucide.ttf");
const QString kMaterialFile = QStringLiteral(":/fonts/MaterialIcons-Regular.ttf");

struct BundledFace {
    QString resource;
    // Family the styles ask for; empty for the icon fonts, whose reported
    // name is taken as it comes.
    QString family;
};

const QList<BundledFace> &bundledFaces()
{
    static const QList<BundledFace> faces{
        {QStringLiteral(":/fonts/Figtree-Regular.ttf"), kTextFamily},
        {QStringLiteral(":/fonts/Figtree-Medium.ttf"), kTextFamily},
        {QStringLiteral(":/fonts/Figtree-SemiBold.ttf"), kTextFamily},
        {QStringLiteral(":/fonts/Figtree-Bold.ttf"), kTextFamily},
        {QStringLiteral(":/fonts/Figtree-ExtraBold.ttf"), kTextFamily},
        {QStringLiteral(":/fonts/BricolageGrotesque-SemiBold.ttf"), kDisplayFamily},
        {kLucideFile, QString()},
        {kMaterialFile, QString()},
    };
    return faces;
}

struct LoadState {
    bool done = false;
    QStringList errors;
    QString lucideFamily = kLucideFamily;
    QString materialFamily = kMaterialFamily;
};

LoadState &loadState()
{
    static LoadState state;
    return state;
}

QString readLicence(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAppFonts) << "Cannot read" << resource << file.errorString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QStringList AppFonts::loadAll()
{
    LoadState &state = loadState();
    if (state.done)
        return state.errors;
    if (!QGuiApplication::instance())
        return {QStringLiteral("Fonts can only be added once the application object exists")};
    state.done = true;

    for (const BundledFace &face : bundledFaces()) {
        const int id = QFontDatabase::addApplicationFont(face.resource);
        if (id < 0) {
            state.errors << QStringLiteral("Could not add the font %1").arg(face.resource);
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            state.errors << QStringLiteral("The font %1 reports no family").arg(face.resource);
            continue;
        }
        if (face.resource == kLucideFile)
            state.lucideFamily = families.constFirst();
        else if (face.resource == kMaterialFile)
            state.materialFamily = families.constFirst();
        else if (!families.contains(face.family))
            state.errors << QStringLiteral("The font %1 reports the family \"%2\" instead of \"%3\"")
                                .arg(face.resource, families.join(QStringLiteral("\", \"")), face.family);
    }

    for (const QString &error : std::as_const(state.errors))
        qCWarning(lcAppFonts).noquote() << error;
    return state.errors;
}

QString AppFonts::textFamily()
{
    return kTextFamily;
}

QString AppFonts::displayFamily()
{
    return kDisplayFamily;
}

QString AppFonts::iconFamily()
{
    return loadState().lucideFamily;
}

QString AppFonts::materialFamily()
{
    return loadState().materialFamily;
}

QList<QPair<QString, QString>> AppFonts::licenseEntries()
{
    return {
        {kTextFamily, readLicence(QStringLiteral(":/fonts/OFL-Figtree.txt"))},
        {kDisplayFamily, readLicence(QStringLiteral(":/fonts/OFL-BricolageGrotesque.txt"))},
    };
}

#include "ui/theme/app_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QResource>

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

// The faces every screen may need from the start. The Material Icons face is
// added the first time its family is asked for: no screen draws with it at
// start-up, and it is a third of a megabyte to read and index.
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
    };
    return faces;
}

struct LoadState {
    bool done = false;
    bool materialDone = false;
    QStringList errors;
    QString lucideFamily = kLucideFamily;
    QString materialFamily = kMaterialFamily;
};

LoadState &loadState()
{
    static LoadState state;
    return state;
}

// A face's bytes where the library holds them. The faces are stored
// uncompressed (assets/assets.qrc), so the font database and FreeType read
// them in place; read from the file instead, each face was held twice on the
// heap, once by the database and once more by every FreeType face opened on
// it, some 5 MB with the icon font.
QByteArray faceBytes(const QString &resource)
{
    const QResource stored(resource);
    if (!stored.isValid())
        return {};
    if (stored.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(stored.data()), qsizetype(stored.size()));
    return stored.uncompressedData();
}

// Adds one face; returns the families it reports, or an error in `errors`.
QStringList addFace(const QString &resource, QStringList &errors)
{
    const int id = QFontDatabase::addApplicationFontFromData(faceBytes(resource));
    if (id < 0) {
        errors << QStringLiteral("Could not add the font %1").arg(resource);
        return {};
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        errors << QStringLiteral("The font %1 reports no family").arg(resource);
    return families;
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
        const QStringList families = addFace(face.resource, state.errors);
        if (families.isEmpty())
            continue;
        if (face.resource == kLucideFile)
            state.lucideFamily = families.constFirst();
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
    LoadState &state = loadState();
    if (!state.materialDone && QGuiApplication::instance()) {
        state.materialDone = true;
        QStringList errors;
        const QStringList families = addFace(kMaterialFile, errors);
        if (!families.isEmpty())
            state.materialFamily = families.constFirst();
        for (const QString &error : std::as_const(errors))
            qCWarning(lcAppFonts).noquote() << error;
    }
    return state.materialFamily;
}

QList<QPair<QString, QString>> AppFonts::licenseEntries()
{
    return {
        {kTextFamily, readLicence(QStringLiteral(":/fonts/OFL-Figtree.txt"))},
        {kDisplayFamily, readLicence(QStringLiteral(":/fonts/OFL-BricolageGrotesque.txt"))},
    };
}

#include "platform/desktop_pickers.h"

#include "core/completion.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTreeView>
#include <QWidget>

QString FilePicker::contentTypeFor(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    return QStringLiteral("image/jpeg");
}

namespace {

// The kind of a file the way the person reads it, for the files the program
// opens and saves; any other reads "Archivo" and its extension.
QString spanishKind(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("Carpeta");
    const QString suffix = info.suffix().toLower();
    static const QHash<QString, QString> kinds{
        {QStringLiteral("png"), QStringLiteral("Imagen PNG")},
        {QStringLiteral("jpg"), QStringLiteral("Imagen JPEG")},
        {QStringLiteral("jpeg"), QStringLiteral("Imagen JPEG")},
        {QStringLiteral("gif"), QStringLiteral("Imagen GIF")},
        {QStringLiteral("webp"), QStringLiteral("Imagen WebP")},
        {QStringLiteral("heic"), QStringLiteral("Imagen HEIC")},
        {QStringLiteral("pdf"), QStringLiteral("Documento PDF")},
        {QStringLiteral("wav"), QStringLiteral("Audio WAV")},
        {QStringLiteral("mp3"), QStringLiteral("Audio MP3")},
        {QStringLiteral("m4a"), QStringLiteral("Audio M4A")},
        {QStringLiteral("ics"), QStringLiteral("Calendario")},
        {QStringLiteral("txt"), QStringLiteral("Texto")},
        {QStringLiteral("csv"), QStringLiteral("Planilla CSV")},
    };
    if (const auto kind = kinds.constFind(suffix); kind != kinds.constEnd())
        return *kind;
    return suffix.isEmpty() ? QStringLiteral("Archivo") : QStringLiteral("Archivo ") + suffix.toUpper();
}

// The size, kind and modified columns of Qt's own dialog speak the system's
// language ("266 bytes", "PNG image", "15 Dec 2026" on an English or bare
// system); the program speaks Spanish.
class SpanishFileColumns final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        const QLocale spanish(QLocale::Spanish, QLocale::Argentina);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            if (files->isDir(source))
                return QString();
            return spanish.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
        case 2:
            return spanishKind(files->fileInfo(source));
        case 3:
            if (const QDateTime modified = files->lastModified(source); modified.isValid())
                return spanish.toString(modified, QLocale::ShortFormat);
            break;
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's own dialog sizes its columns for short English texts: "Última
// modificación", sizes and kinds were cut ("266…tes"). The size and kind
// columns take their texts' width, the last column the rest of the list.
// The list exists once the dialog shows; a native dialog has none.
void fitColumns(QFileDialog *dialog)
{
    auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    header->setStretchLastSection(true);
    for (int column : {1, 2})
        if (column < header->count())
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

QString DesktopFilePicker::startFolder()
{
    // The person's documents, or their home where there is no such folder:
    // never the program's working folder, which a file dialog falls back to.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QFileDialog *DesktopFilePicker::newDialog(QWidget *parent, const QString &title, const QString &path,
                                          const QString &filter)
{
    auto *dialog = new QFileDialog(parent, title, path, filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only Qt's own dialog takes the model; a native one speaks the system's language.
    dialog->setProxyModel(new SpanishFileColumns(dialog));
    // Qt's own dialog opens at a size that cuts its columns short (the date of
    // a file sits behind a sideways bar); room for all four, within the window.
    QSize size(820, 520);
    if (parent)
        size = size.boundedTo(parent->size());
    dialog->resize(size.expandedTo(dialog->minimumSizeHint()));
    return dialog;
}

core::Task<QStringList> chooseFiles(QString title, QString filter, bool multiple)
{
    QWidget *parent = QApplication::activeWindow();
    auto *dialog = DesktopFilePicker::newDialog(parent, title, DesktopFilePicker::startFolder(), filter);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    core::Completion<QStringList> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen](const QStringList &files) mutable { chosen.complete(files); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [chosen]() mutable { chosen.complete({}); });
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.complete({}); });
    dialog->open();
    fitColumns(dialog);
    const QStringList files = co_await chosen.result();
    co_return files;
}

QString DesktopFilePicker::filterFor(const QString &title, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return title + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

core::Task<std::optional<QString>> DesktopFilePicker::pickPath(QString title, QStringList extensions)
{
    const QString filter = filterFor(title, extensions);
    const QStringList paths = co_await chooseFiles(title, filter, false);
    std::optional<QString> chosen;
    if (!paths.isEmpty() && !paths.first().isEmpty())
        chosen = paths.first();
    co_return chosen;
}

core::Task<std::optional<QString>> DesktopFilePicker::pickSavePath(QString title, QString suggestedName,
                                                                   QStringList extensions)
{
    QWidget *parent = QApplication::activeWindow();
    auto *dialog = newDialog(parent, title, QDir(startFolder()).filePath(suggestedName), filterFor(title, extensions));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    core::Completion<QStringList> chosen;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [chosen](const QStringList &files) mutable { chosen.complete(files); });
    QObject::connect(dialog, &QDialog::rejected, dialog, [chosen]() mutable { chosen.complete({}); });
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.complete({}); });
    dialog->open();
    fitColumns(dialog);
    const QStringList files = co_await chosen.result();
    std::optional<QString> path;
    if (!files.isEmpty() && !files.first().isEmpty())
        path = files.first();
    co_return path;
}

core::Task<QList<PickedFile>> DesktopFilePicker::pickFiles(QString title, QStringList extensions, bool multiple)
{
    const QString filter = filterFor(title, extensions);
    const QStringList paths = co_await chooseFiles(title, filter, multiple);
    QList<PickedFile> files;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString name = QFileInfo(path).fileName();
        files.append(PickedFile{name, file.readAll(), contentTypeFor(name)});
    }
    co_return files;
}

QByteArray DesktopImagePicker::prepareJpeg(const QByteArray &data, int maxWidth, int jpegQuality)
{
    QBuffer input;
    input.setData(data);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (maxWidth > 0 && image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return {};
    return jpeg;
}

core::Task<std::optional<PickedFile>> DesktopImagePicker::pickImage(ImageSource source, int maxWidth, int jpegQuality)
{
    if (source == ImageSource::camera)
        throw ImagePickerError("Este equipo no tiene cámara para sacar fotos.");
    const QString filter = QStringLiteral("Imágenes (*.jpg *.jpeg *.png *.heic *.webp *.bmp)");
    const QStringList paths = co_await chooseFiles(QStringLiteral("Elegir una foto"), filter, false);
    if (paths.isEmpty())
        co_return std::nullopt;
    QFile file(paths.first());
    if (!file.open(QIODevice::ReadOnly))
        throw ImagePickerError("No se pudo leer la foto.");
    const QByteArray jpeg = prepareJpeg(file.readAll(), maxWidth, jpegQuality);
    if (jpeg.isEmpty())
        throw ImagePickerError("El archivo elegido no es una foto.");
    const QString name = QFileInfo(paths.first()).completeBaseName() + QStringLiteral(".jpg");
    co_return PickedFile{name, jpeg, QStringLiteral("image/jpeg")};
}

#include "platform/desktop_pickers.h"

#include "core/completion.h"
#include "core/dialog_service.h"
#include "core/service_locator.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QPointer>
#include <QScreen>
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

// The kind of a file of this extension the way the person reads it, for the
// files the program opens and saves; any other reads "Archivo" and its
// extension.
QString kindOfSuffix(const QString &suffix)
{
    static const QHash<QString, QString> kinds{
        {QStringLiteral("png"), QStringLiteral("Imagen PNG")},
        {QStringLiteral("jpg"), QStringLiteral("Imagen JPEG")},
        {QStringLiteral("jpeg"), QStringLiteral("Imagen JPEG")},
        {QStringLiteral("gif"), QStringLiteral("Imagen GIF")},
        {QStringLiteral("webp"), QStringLiteral("Imagen WebP")},
        {QStringLiteral("heic"), QStringLiteral("Imagen HEIC")},
        {QStringLiteral("bmp"), QStringLiteral("Imagen BMP")},
        {QStringLiteral("pdf"), QStringLiteral("Documento PDF")},
        {QStringLiteral("wav"), QStringLiteral("Audio WAV")},
        {QStringLiteral("mp3"), QStringLiteral("Audio MP3")},
        {QStringLiteral("m4a"), QStringLiteral("Audio M4A")},
        {QStringLiteral("ics"), QStringLiteral("Calendario")},
        {QStringLiteral("txt"), QStringLiteral("Texto")},
        {QStringLiteral("csv"), QStringLiteral("Planilla CSV")},
    };
    const QString lower = suffix.toLower();
    if (const auto kind = kinds.constFind(lower); kind != kinds.constEnd())
        return *kind;
    return lower.isEmpty() ? QStringLiteral("Archivo") : QStringLiteral("Archivo ") + lower.toUpper();
}

// Several kinds of files together read by their families: "Imágenes",
// "Documentos PDF".
QString familyOfSuffix(const QString &suffix)
{
    const QString kind = kindOfSuffix(suffix);
    if (kind.startsWith(QStringLiteral("Imagen ")))
        return QStringLiteral("Imágenes");
    if (kind.startsWith(QStringLiteral("Audio ")))
        return QStringLiteral("Audios");
    if (kind == QStringLiteral("Documento PDF"))
        return QStringLiteral("Documentos PDF");
    if (kind == QStringLiteral("Calendario"))
        return QStringLiteral("Calendarios");
    if (kind == QStringLiteral("Texto"))
        return QStringLiteral("Textos");
    if (kind == QStringLiteral("Planilla CSV"))
        return QStringLiteral("Planillas CSV");
    return QStringLiteral("Archivos ") + suffix.toUpper();
}

QString spanishKind(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("Carpeta");
    return kindOfSuffix(info.suffix());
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

// Below this width the list keeps only the name and the kind of each file.
constexpr int kNarrowDialog = 600;

// Qt's own dialog sizes its columns for short English texts: "Última
// modificación", sizes and kinds were cut ("266…tes"), and long file names
// were cut in the middle beside empty room. The size, kind and date columns
// take their texts' width, the name the rest of the list. On a narrow dialog
// the size and the date give way, so the name and the kind read whole
// without a sideways bar. The list exists once the dialog shows; a native
// dialog has none.
void fitColumns(QFileDialog *dialog)
{
    auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    const bool narrow = dialog->width() < kNarrowDialog;
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionHidden(column, narrow && column != 2);
    }
}

// Keeps the columns fitted while the person resizes the dialog.
class ColumnFitter final : public QObject
{
public:
    explicit ColumnFitter(QFileDialog *dialog) : QObject(dialog), _dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _dialog && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            fitColumns(_dialog);
        return false;
    }

private:
    QFileDialog *_dialog;
};

// Qt's own dialog keeps a floor of about 520 wide (the side panel, the path
// box and the buttons beside the name's row). On a narrow window the side
// panel goes (the path box still leads to every folder), the list keeps its
// detailed view without the two buttons that switch it, and the dialog's
// buttons move under the name and the type, which take the whole width.
void fitNarrow(QFileDialog *dialog, int width)
{
    if (width >= kNarrowDialog)
        return;
    dialog->setViewMode(QFileDialog::Detail);
    for (const char *name : {"sidebar", "listModeButton", "detailModeButton"})
        if (auto *part = dialog->findChild<QWidget *>(QLatin1String(name)))
            part->hide();
    if (auto *path = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        path->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        path->setMinimumContentsLength(6);
        path->setMinimumWidth(0);
    }
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    auto *name = dialog->findChild<QWidget *>(QStringLiteral("fileNameEdit"));
    auto *type = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!grid || !name || !type || !buttons)
        return;
    // "Ver en:" leads its own row, so the path box is not held to the width
    // of the longest label below it.
    QLayoutItem *pathRow = grid->itemAtPosition(0, 1);
    auto *pathLabel = dialog->findChild<QWidget *>(QStringLiteral("lookInLabel"));
    if (pathRow && pathRow->layout() && pathLabel) {
        auto *row = qobject_cast<QBoxLayout *>(pathRow->layout());
        if (row) {
            grid->removeWidget(pathLabel);
            grid->removeItem(pathRow);
            row->insertWidget(0, pathLabel);
            grid->addItem(pathRow, 0, 0, 1, grid->columnCount());
        }
    }
    type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type->setMinimumContentsLength(6);
    for (QWidget *part : {name, static_cast<QWidget *>(type), static_cast<QWidget *>(buttons)})
        grid->removeWidget(part);
    const int columns = grid->columnCount();
    grid->addWidget(name, 2, 1, 1, columns - 1);
    grid->addWidget(type, 3, 1, 1, columns - 1);
    buttons->setOrientation(Qt::Horizontal);
    grid->addWidget(buttons, 4, 0, 1, columns);
}

// Where a dialog over `parent` may stand: the window and its screen.
QSize roomFor(QWidget *parent)
{
    QSize room(820, 520);
    if (parent)
        room = room.boundedTo(parent->window()->size());
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        room = room.boundedTo(screen->availableGeometry().size());
    return room;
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
    // a file sits behind a sideways bar): room for all four where there is
    // room, never wider or taller than the window it opens over.
    const QSize room = roomFor(parent);
    fitNarrow(dialog, room.width());
    dialog->setMinimumSize(dialog->minimumSizeHint().boundedTo(room));
    dialog->resize(room.expandedTo(dialog->minimumSize()));
    new ColumnFitter(dialog);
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

QString DesktopFilePicker::filterFor(const QStringList &extensions)
{
    if (extensions.isEmpty())
        return QStringLiteral("Todos los archivos (*)");
    QStringList patterns;
    QStringList kinds;
    QStringList families;
    for (const QString &extension : extensions) {
        patterns.append(QStringLiteral("*.") + extension);
        kinds.append(kindOfSuffix(extension));
        families.append(familyOfSuffix(extension));
    }
    kinds.removeDuplicates();
    families.removeDuplicates();
    QString name;
    if (kinds.size() == 1) {
        name = kinds.first();
    } else if (families.size() == 1) {
        name = families.first();
    } else {
        // "Imágenes y documentos PDF": only the first family starts with a capital.
        for (qsizetype i = 1; i < families.size(); ++i)
            families[i][0] = families[i][0].toLower();
        const QString last = families.takeLast();
        name = families.join(QStringLiteral(", ")) + QStringLiteral(" y ") + last;
    }
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

bool DesktopFilePicker::isUsableFileName(const QString &name)
{
    if (name.trimmed().isEmpty() || name.count(u'.') == name.size())
        return false;
    static const QString refused = QStringLiteral("*?<>:\"|/\\");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || refused.contains(c))
            return false;
    return true;
}

core::Task<std::optional<QString>> DesktopFilePicker::pickPath(QString title, QStringList extensions)
{
    const QString filter = filterFor(extensions);
    const QStringList paths = co_await chooseFiles(title, filter, false);
    std::optional<QString> chosen;
    if (!paths.isEmpty() && !paths.first().isEmpty())
        chosen = paths.first();
    co_return chosen;
}

namespace {

// One save dialog, opened at `path`; the path chosen, nullopt when cancelled.
// With the program's own dialogs at hand, the question before replacing a
// file is theirs, not Qt's.
core::Task<std::optional<QString>> chooseSavePath(QString title, QString path, QStringList extensions,
                                                  bool ownQuestions)
{
    QWidget *parent = QApplication::activeWindow();
    auto *dialog = DesktopFilePicker::newDialog(parent, title, path, DesktopFilePicker::filterFor(extensions));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (ownQuestions)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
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
    std::optional<QString> result;
    if (!files.isEmpty() && !files.first().isEmpty())
        result = files.first();
    co_return result;
}

// The program's own question; true when its main button answered.
core::Task<bool> askInOwnDialog(core::DialogRequest request)
{
    const std::optional<core::DialogResponse> answer =
        co_await core::locator().get<core::DialogService>().showDialog(request);
    co_return answer && answer->confirmed;
}

} // namespace

core::Task<std::optional<QString>> DesktopFilePicker::pickSavePath(QString title, QString suggestedName,
                                                                   QStringList extensions)
{
    const bool ownQuestions = core::locator().isRegistered<core::DialogService>();
    QString start = QDir(startFolder()).filePath(suggestedName);
    for (;;) {
        const std::optional<QString> path = co_await chooseSavePath(title, start, extensions, ownQuestions);
        if (!path)
            co_return std::nullopt;
        const QFileInfo info(*path);
        if (!isUsableFileName(info.fileName())) {
            // A name such as "*" would become a file literally called "*.ics".
            if (!ownQuestions)
                co_return std::nullopt;
            core::DialogRequest request;
            request.title = QStringLiteral("Ese nombre no sirve para un archivo");
            request.description = QStringLiteral("El nombre de un archivo no puede llevar * ? < > : \" | / ni \\. "
                                                 "Escribí otro nombre.");
            request.mainButtonTitle = QStringLiteral("Elegir otro nombre");
            request.barrierDismissible = true;
            co_await askInOwnDialog(request);
            start = QDir(info.path()).filePath(suggestedName);
            continue;
        }
        if (ownQuestions && info.exists()) {
            core::DialogRequest request;
            request.title = QStringLiteral("¿Reemplazar ") + info.fileName() + QStringLiteral("?");
            request.description = QStringLiteral("Ya hay un archivo con ese nombre en esta carpeta. "
                                                 "Si lo reemplazás, se pierde lo que tenía.");
            request.mainButtonTitle = QStringLiteral("Reemplazar");
            request.secondaryButtonTitle = QStringLiteral("Elegir otro nombre");
            request.barrierDismissible = true;
            request.customData.insert(QStringLiteral("mainButtonDanger"), true);
            const bool replace = co_await askInOwnDialog(request);
            if (!replace) {
                start = *path;
                continue;
            }
        }
        std::optional<QString> chosen = path;
        co_return chosen;
    }
}

core::Task<QList<PickedFile>> DesktopFilePicker::pickFiles(QString title, QStringList extensions, bool multiple)
{
    const QString filter = filterFor(extensions);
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

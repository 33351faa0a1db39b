/*
 * Answers Qt's translation requests from a fixed table keyed by context and English source text.
 * The table is built in full on the first lookup and only read after that. A pair that is not in
 * it gives a null string, which lets Qt go on to the next installed translator.
 */
#include "app/rioplatense_catalogue.h"

#include <QHash>

namespace {

using Key = QPair<QByteArray, QByteArray>;

const QHash<Key, QString> &texts()
{
    // The lambda runs once, when the function is first called, and C++ makes that initialisation
    // safe between threads. Its result is const, so later lookups share it without a lock.
    static const QHash<Key, QString> table = [] {
        QHash<Key, QString> t;
        const auto add = [&t](const char *context, const char *source, const char *ours) {
            t.insert({QByteArray(context), QByteArray(source)}, QString::fromUtf8(ours));
        };
        // The file dialog itself.
        add("QFileDialog", "File &name:", "&Nombre del archivo:");
        add("QFileDialog", "Files of type:", "Archivos de tipo:");
        // An ampersand marks the letter after it as the keyboard shortcut. The one in the source
        // is part of the key and must match Qt's text; the one in the translation may sit on
        // another letter, here the o of ocultos.
        add("QFileDialog", "Show &hidden files", "Mostrar archivos &ocultos");
        add("QFileDialog", "All Files (*)", "Todos los archivos (*)");
        add("QFileDialog", "File Folder", "Carpeta de archivos");
        add("QFileDialog", "Directory:", "Carpeta:");
        add("QFileDialog", "Directories", "Carpetas");
        add("QFileDialog", "Find Directory", "Buscar carpeta");
        add("QFileDialog", "Parent Directory", "Carpeta superior");
        add("QFileDialog", "Go to the parent directory", "Ir a la carpeta superior");
        add("QFileDialog", "Forward", "Adelante");
        add("QFileDialog", "Go forward", "Ir hacia adelante");
        // The key must equal Qt's text byte for byte, line break included, or the entry is never
        // found. The %1 has to stay in the translation too, as the file name is put in its place.
        add("QFileDialog", "%1 already exists.\nDo you want to replace it?",
            "El archivo %1 ya existe.\n¿Querés reemplazarlo?");
        add("QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
            "%1\nNo se encontró el archivo.\nRevisá que el nombre sea correcto.");
        add("QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
            "%1\nNo se encontró la carpeta.\nRevisá que el nombre sea correcto.");
        add("QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
            "«%1» está protegido contra escritura.\n¿Querés borrarlo igual?");
        add("QFileDialog", "Are you sure you want to delete '%1'?", "¿Seguro que querés borrar «%1»?");
        add("QFileDialog", "Could not delete directory.", "No se pudo borrar la carpeta.");
        // The kind column: Qt 6 asks these under the icon provider, which
        // Qt's Spanish catalogue leaves in English.
        add("QAbstractFileIconProvider", "Folder", "Carpeta");
        // The same English text is also listed under QFileDialog; the context in the key keeps the
        // two apart, so each needs its own entry.
        add("QAbstractFileIconProvider", "File Folder", "Carpeta de archivos");
        add("QAbstractFileIconProvider", "Drive", "Unidad");
        add("QAbstractFileIconProvider", "Unknown", "Desconocido");
        add("QAbstractFileIconProvider", "%1 File", "Archivo %1");
        add("QAbstractFileIconProvider", "File", "Archivo");
        add("QAbstractFileIconProvider", "Alias", "Alias");
        add("QAbstractFileIconProvider", "Shortcut", "Acceso directo");
        // Renaming in the dialog.
        add("QFileSystemModel", "Invalid filename", "Nombre de archivo no válido");
        // Adjacent literals join into one string, so the space that ends the first piece is part
        // of the key.
        add("QFileSystemModel",
            "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no "
            "punctuation marks.",
            "<b>No se puede usar el nombre «%1».</b><p>Probá con otro nombre, más corto o sin signos de "
            "puntuación.");
        return t;
    }();
    return table;
}

} // namespace

QString RioplatenseCatalogue::translate(const char *context, const char *sourceText, const char *disambiguation,
                                        int n) const
{
    // Texts that differ only by disambiguation or by count get the same wording.
    Q_UNUSED(disambiguation)
    Q_UNUSED(n)
    if (!context || !sourceText)
        return {};
    // For a missing key, value() returns a default QString, which is null and not merely empty.
    return texts().value({QByteArray(context), QByteArray(sourceText)});
}

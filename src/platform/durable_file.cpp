/*
 * Writes bytes to a file, forces them to the disk and moves a finished file over another, turning
 * failures into FileError. For a replacement that survives a crash, call writeAll() with sync on a
 * temporary file first and replace() after it. Both ask checkWritable() before they touch
 * anything, so an armed fault leaves the files as they were.
 */
#include "platform/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#endif

// The text reads detail first, then the path, as in "disk full: notes.json"; the path is also kept
// by itself for callers.
FileError::FileError(Kind kind, const QString &path, const QString &detail)
    : std::runtime_error((detail + QStringLiteral(": ") + path).toStdString()), _kind(kind), _path(path)
{}

// Returned by reference so that a test can assign to it; an empty function means no hook.
std::function<void(const QString &, const QString &)> &DurableFile::beforeReplaceHook()
{
    static std::function<void(const QString &, const QString &)> hook;
    return hook;
}

std::function<QString(const QString &)> &DurableFile::writeFaultHook()
{
    static std::function<QString(const QString &)> hook;
    return hook;
}

void DurableFile::checkWritable(const QString &path)
{
    const auto &hook = writeFaultHook();
    if (!hook)
        return;
    const QString refusal = hook(path);
    if (!refusal.isEmpty())
        throw FileError(FileError::Kind::other, path, refusal);
}

void DurableFile::fail(const QString &path, const QString &detail)
{
    // The one failure callers treat apart: the folder that should hold the
    // file is gone.
    const bool folderMissing = !QFileInfo(QFileInfo(path).absolutePath()).isDir();
    throw FileError(folderMissing ? FileError::Kind::pathNotFound : FileError::Kind::other, path, detail);
}

void DurableFile::sync(QFile &file)
{
    // QFile's own buffer must reach the system first, since the system call below syncs only what
    // the system already holds.
    if (!file.flush())
        fail(file.fileName(), file.errorString());
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        fail(file.fileName(), QStringLiteral("FlushFileBuffers failed"));
#else
    if (::fsync(file.handle()) != 0)
        fail(file.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
#endif
}

void DurableFile::writeAll(const QString &path, const QByteArray &bytes, bool sync)
{
    checkWritable(path);
    QFile file(path);
    // The permissions apply when the file is created; one that already exists keeps its own.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kPrivateFile))
        fail(path, file.errorString());
    // A short write counts as a failure just like -1, so a partly written file is never reported
    // as done.
    if (file.write(bytes) != bytes.size())
        fail(path, file.errorString());
    if (sync)
        DurableFile::sync(file);
    else if (!file.flush())
        fail(path, file.errorString());
}

void DurableFile::replace(const QString &from, const QString &to)
{
    checkWritable(to);
    if (auto &hook = beforeReplaceHook())
        hook(from, to);
#ifdef Q_OS_WIN
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
            throw FileError(FileError::Kind::pathNotFound, to, QStringLiteral("cannot replace"));
        throw FileError(FileError::Kind::other, to, QStringLiteral("cannot replace (error %1)").arg(error));
    }
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        // Saved at once, because later library calls may overwrite errno.
        const int error = errno;
        throw FileError(error == ENOENT ? FileError::Kind::pathNotFound : FileError::Kind::other, to,
                        QString::fromLocal8Bit(std::strerror(error)));
    }
#endif
}

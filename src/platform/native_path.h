#pragma once

#include <QFile>
#include <QString>

#include <filesystem>
#include <string>

// A path the user picked or the program built, as the standard library's
// file functions open it. On Windows it is the wide form; elsewhere the
// bytes the file system holds for the name, so that a name with accents
// ("prueba sesión.wav") opens whatever the process's C locale is (a wide
// string converted by the C++ library goes through that locale and fails
// on anything past ASCII under "C").
inline std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(std::string(bytes.constData(), std::size_t(bytes.size())));
#endif
}

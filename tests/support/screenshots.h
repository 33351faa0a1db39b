#pragma once

// Where screenshot tests put their PNG files for a reviewer to look at:
// $HALVORA_SCREENSHOT_DIR when set, else "screenshots" in the build folder
// (the test programs live in <build>/tests).

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace testing_support {

inline QString screenshotDir()
{
    QString dir = qEnvironmentVariable("HALVORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// Renders the widget (shown off screen at its current size) and writes
// <dir>/<name>.png. Returns the file path, or an empty string when the
// rendering or the writing failed.
inline QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return {};
    const QString path = QDir(screenshotDir()).absoluteFilePath(name + QStringLiteral(".png"));
    if (!image.save(path, "PNG"))
        return {};
    return path;
}

} // namespace testing_support

/*
 * Swaps Qt's process-wide message handler for a static one while an instance lives, and puts the
 * earlier handler back on destruction. The static handler finds its instance through one shared
 * pointer, so captures must not overlap.
 */
#pragma once

// Test-only: collects every log line written while it exists, so tests can
// check the application's fixed log texts.

#include <QMessageLogContext>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace testing_support {

class LogCapture
{
public:
    LogCapture()
    {
        // Set before the handler goes in, so the first message already finds its instance; the
        // destructor undoes the two in reverse order.
        current() = this;
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return _lines; }
    void clear() { _lines.clear(); }

    int countStartingWith(const QString &prefix) const
    {
        return int(std::count_if(_lines.begin(), _lines.end(), [&](const QString &line) { return line.startsWith(prefix); }));
    }
    bool contains(const QString &line) const { return _lines.contains(line); }

private:
    static LogCapture *&current()
    {
        static LogCapture *instance = nullptr;
        return instance;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *capture = current())
            capture->_lines << message;
        // Ordinary messages are kept and go no further; a fatal one is also passed to the earlier
        // handler.
        if (type == QtFatalMsg && current() && current()->_previous)
            current()->_previous(type, context, message);
    }

    QtMessageHandler _previous = nullptr;
    QStringList _lines;
};

} // namespace testing_support

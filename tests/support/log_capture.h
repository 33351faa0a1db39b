#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testing_support {

// Collects every log line written while it exists, so tests can read the
// application's fixed log texts. Lines still reach the previous handler.
class LogCapture
{
public:
    LogCapture()
    {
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
    bool contains(const QString &fragment) const
    {
        for (const QString &line : _lines)
            if (line.contains(fragment))
                return true;
        return false;
    }
    void clear() { _lines.clear(); }

private:
    static LogCapture *&current()
    {
        static LogCapture *instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *self = current()) {
            self->_lines << message;
            if (self->_previous)
                self->_previous(type, context, message);
        }
    }

    QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

} // namespace testing_support

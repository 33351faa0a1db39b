#pragma once

#include "app_export.h"

#include <QObject>
#include <QString>

// The text of a field held outside it, so a view can read, replace or clear
// what the therapist typed (for example the chat composer after sending).
class APP_EXPORT TextController : public QObject
{
    Q_OBJECT

public:
    explicit TextController(const QString &text = {}, QObject *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString &text);

private:
    QString _text;
};

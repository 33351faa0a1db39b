#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// The state of one note photo wherever it is shown (read-only note, editor):
// its current address, whether it failed or is being renewed, and the
// picture once downloaded. The bytes come only through NetworkImageLoader,
// which sends no credentials. Its objectName is the key the owner gives it
// ("nota-foto-<id>", "nota-edit-<id>-<url>"), so another image never reuses it.
class APP_EXPORT NoteImageState : public QObject
{
    Q_OBJECT

public:
    // Asks the owner for a fresh address; none on failure.
    using Refresh = std::function<core::Task<std::optional<QString>>(QString imagenId)>;

    static constexpr int kPlaceholderMinHeight = 88;

    NoteImageState(QString imagenId, std::optional<QString> url, Refresh onRefrescar, bool enEditor,
                   QObject *parent = nullptr);
    ~NoteImageState() override;

    const QString &imagenId() const { return _imagenId; }
    std::optional<QString> currentUrl() const { return _url; }
    bool failed() const { return _failed; }
    bool loading() const { return _loading; }
    bool downloading() const { return _downloading; }
    bool enEditor() const { return _enEditor; }
    bool canRetry() const { return bool(_onRefrescar); }
    const QImage &image() const { return _image; }
    bool showsImage() const { return !_image.isNull() && !_failed && !_loading; }

    // The owner built it again with this address (empty counts as none).
    void setUrl(std::optional<QString> url);
    // A photo still without an address asks the new action for one.
    void setOnRefrescar(Refresh onRefrescar);
    // "Reintentar": ignored while loading or without a refresh action.
    void retry();

    // Size at the given width: the picture scaled to fit (never wider than
    // itself), else the full-width placeholder box.
    QSizeF sizeFor(double width) const;
    void paint(QPainter &painter, const QRectF &rect) const;
    // Where "Reintentar" is drawn inside a placeholder of `rect`; empty when not shown.
    QRectF retryRect(const QRectF &rect) const;

signals:
    void changed();

private:
    void startDownload();
    // Asks the owner for an address (loading meanwhile); without a refresh
    // action the photo is failed at once.
    void askForUrl();
    core::Task<> download(QString url);
    core::Task<> runRetry();

    QString _imagenId;
    std::optional<QString> _url;
    std::optional<QString> _givenUrl;
    Refresh _onRefrescar;
    bool _enEditor;
    bool _failed = false;
    bool _loading = false;
    bool _downloading = false;
    quint64 _downloadEpoch = 0;
    QImage _image;
    core::AliveToken _alive;
};

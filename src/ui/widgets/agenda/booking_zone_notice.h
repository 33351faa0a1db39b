#pragma once

#include "app_export.h"
#include "core/instant.h"

#include <QWidget>

#include <optional>

class NoticeBanner;
class TextLine;

// Warns when the computer's zone differs from the clinic's and offers the
// switch between clinic time and the computer's time; with a slot given, it
// also shows that slot in both zones. Shows nothing when the two zones have
// the same offset at the slot's start (or now, without one).
class APP_EXPORT BookingZoneNotice : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        std::optional<core::Instant> start;
        std::optional<core::Instant> end;
        bool showSummary = true;
    };

    explicit BookingZoneNotice(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    bool showsNotice() const { return _shows; }
    NoticeBanner *banner() const { return _banner; }
    // The banner's words as they stand (the banner keeps each bracket on
    // one line).
    QString bannerText() const;
    // The two lines of the slot summary (clinic first), or empty without one.
    QStringList summaryLines() const;

    // "Lun 5 ene · 10:00 a 11:00" for wall values; without an end, no " a ".
    static QString rangeLabel(const core::CivilDateTime &start, const std::optional<core::CivilDateTime> &end);

protected:
    bool event(QEvent *event) override;

private:
    void rebuild();

    Params _params;
    QString _message;
    bool _shows = false;
    NoticeBanner *_banner;
    QWidget *_summary;
    TextLine *_clinicCaption;
    TextLine *_clinicValue;
    TextLine *_deviceCaption;
    TextLine *_deviceValue;
};

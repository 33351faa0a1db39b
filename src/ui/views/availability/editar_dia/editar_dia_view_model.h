#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/agenda/time_range.h"
#include "models/agenda/week_day_schedule.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class StaffAgendaService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The weekday hours editor ("/editar-dia-view"): whether Monday is worked,
// its opening and closing times and an optional break, copied on saving to
// the weekdays chosen. The weekly schedule is stored as a whole; the staff
// cache takes the new week only once the server has it.
class APP_EXPORT EditarDiaViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr int kDefaultOpensAt = 540;
    static constexpr int kDefaultClosesAt = 1080;
    static constexpr int kDefaultBreakStart = 780;
    static constexpr int kDefaultBreakMinutes = 60;
    static const QList<int> &breakChoices();

    explicit EditarDiaViewModel(QObject *parent = nullptr);

    // Reads Monday from the staff cache (loading the week first when the
    // cache never had it).
    core::Task<> initialise();

    const QString &label() const { return _label; }
    bool enabled() const { return _enabled; }
    const QSet<int> &copyTargets() const { return _copyTargets; }
    int opensAt() const { return _opensAt; }
    int closesAt() const { return _closesAt; }
    bool hasBreak() const { return _hasBreak; }
    int breakStart() const { return _breakStart; }
    int breakMinutes() const { return _breakMinutes; }

    void toggleEnabled(bool value);
    void setOpensAt(int minutes);
    void setClosesAt(int minutes);
    void setBreakStart(int minutes);
    void setBreakMinutes(int minutes);
    void setHasBreak(bool value);
    void toggleCopyTarget(int weekday);

    QList<models::TimeRange> ranges() const;
    std::optional<QString> closeError() const;
    // With a break: it has to start after opening and end before closing.
    std::optional<QString> breakError() const;
    bool canSave() const;
    core::Task<> save();

    // Fills the times from a day's stored ranges (public for its tests).
    void readRanges(const QList<models::TimeRange> &ranges);

private:
    void applyDefaultBreak();
    // The seven days to store: the cached week with Monday replaced and the
    // copy targets taking Monday's flag and ranges.
    QList<models::WeekDaySchedule> editedWeek() const;

    core::NavigationService &_navigation;
    StaffAgendaService &_agenda;
    core::DialogService *_dialogs = nullptr;
    QString _label;
    bool _enabled = false;
    QSet<int> _copyTargets;
    int _opensAt = kDefaultOpensAt;
    int _closesAt = kDefaultClosesAt;
    bool _hasBreak = false;
    int _breakStart = kDefaultBreakStart;
    int _breakMinutes = kDefaultBreakMinutes;
};

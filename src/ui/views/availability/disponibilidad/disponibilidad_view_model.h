#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/agenda/staff_hour_slot.h"
#include "models/availability/availability_block.h"
#include "models/availability/day_draft.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class CurrentRouteService;
class DesktopDialogService;
class StaffAgendaService;
class QWidget;

namespace core {
class NavigationService;
class SnackbarService;
} // namespace core

// The availability editor ("/disponibilidad-view"): one week, Monday to
// Sunday and never before the clinic's current week, with a draft of every
// date built from the server's per-date hours. Edits touch only the drafts;
// saving sends the edited dates in one request and leaves the screen. Drafts
// are kept for the life of the model, so a week visited again shows its edits.
class APP_EXPORT DisponibilidadViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString loadKey() { return QStringLiteral("load"); }
    static QString saveKey() { return QStringLiteral("save"); }
    static QString saveFailedText() { return QStringLiteral("No se pudo guardar la disponibilidad"); }
    // The same for `failure`: when it got no answer, that it is not known
    // whether the days were saved.
    static QString saveFailedText(const std::exception_ptr &failure);

    // Builds the copy-day dialog for openCopyDialog (day label, offered
    // dates); the screen hands it in, since a view model makes no widgets.
    // The dialog answers a QList<QDate>.
    using CopyDialogFactory = std::function<QWidget *(const QString &dayLabel, const QList<QDate> &dates)>;

    explicit DisponibilidadViewModel(QObject *parent = nullptr);
    ~DisponibilidadViewModel() override;

    void setCopyDialogFactory(CopyDialogFactory factory) { _copyDialogFactory = std::move(factory); }

    // ---- Queries ----------------------------------------------------------------------
    QDate today() const { return _today; }
    QDate weekStart() const { return _weekStart; }
    QDate selectedDate() const { return _selected; }
    bool loadFailed() const { return _loadFailed; }
    const QMap<QDate, models::DayDraft> &drafts() const { return _drafts; }

    QList<QDate> weekDates() const;
    const models::DayDraft *selected() const;
    const models::DayDraft *draftFor(QDate date) const;
    const models::StaffHourSlot *slotAt(QDate date, const QString &time) const;
    bool isOffered(QDate date, const QString &time) const;
    QStringList gridTimes() const;
    bool isCurrentWeek() const;
    bool canGoBackWeek() const;
    bool blockAvailable(const models::AvailabilityBlock &block) const;
    bool blockSelected(const models::AvailabilityBlock &block) const;
    bool quickMarkSelected(const models::AvailabilityBlock &block) const;
    int weekFreeCount() const;
    int weekReservedCount() const;

    // ---- Texts ------------------------------------------------------------------------
    QString weekLabel() const;
    QString monthLabel() const;
    QString selectedDayLabel() const;
    QString dayTitle() const;
    QString daySubtitle() const;
    QString repeatTitle() const;
    QString countLabel(QDate date) const;
    QString summaryLead() const;
    QString summaryTail() const;
    QString offNote() const;
    QString weekFreeLabel() const;
    QString weekSummaryDetail() const;

    static QString dayName(QDate date);
    static QString shortDayName(QDate date);
    static QString monthName(QDate date);
    static QDate mondayOf(QDate date);

    // ---- Commands ---------------------------------------------------------------------
    core::Task<> load();
    QString pageLoadKey() const override { return loadKey(); }
    core::Task<> reload() override { return load(); }
    // Every date of the week shown is held: its totals are the server's.
    bool pageContentKnown() const override;
    core::Task<> nextWeek();
    core::Task<> previousWeek();
    core::Task<> goToCurrentWeek();
    void selectDay(QDate date);

    void setSlotAt(QDate date, const QString &time, bool value);
    void toggleSlotAt(QDate date, const QString &time);
    void toggleSlot(const models::StaffHourSlot &slot);
    void quickMark(const models::AvailabilityBlock &block);
    void toggleBlock(const models::AvailabilityBlock &block);
    void markWholeDay();
    void clearDay();
    void setEnabled(bool value);
    void setRepeatWeekly(bool value);
    void copyTo(const QSet<QDate> &dates);
    core::Task<> openCopyDialog();

    core::Task<> save();
    // "Guardar disponibilidad" acts on something: the week shown came from
    // the server, or a day was changed. A page whose load failed, with
    // nothing changed, offers no save: it would go back saving nothing.
    bool saveOffered() const;
    void goBack();
    core::Task<> openAgenda();
    core::Task<> openBlocks();

private:
    core::Task<> moveBy(int days);
    core::Task<> fetch(QDate from, QDate to);
    core::Task<> store(QList<models::StaffDayAvailabilityInput> days);
    // Applies `change` to the selected draft, marks it edited and notifies;
    // nothing at all without a selected draft.
    void edit(const std::function<void(models::DayDraft &)> &change);
    static void reopen(models::DayDraft &draft);
    static void setEditable(models::DayDraft &draft, const std::function<bool(const models::StaffHourSlot &)> &which,
                            bool value);
    void showSnackbar(const QString &message);

    StaffAgendaService &_agenda;
    core::NavigationService &_navigation;
    DesktopDialogService *_desktopDialogs = nullptr;
    CopyDialogFactory _copyDialogFactory;
    QDate _today;
    QDate _weekStart;
    QDate _selected;
    QMap<QDate, models::DayDraft> _drafts;
    bool _loadFailed = false;
};

#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/agenda/date_block.h"

#include <QList>
#include <QString>

class StaffAgendaService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The days-off list ("/dias-libres-view"): the therapist's date blocks that
// have not ended, read from the staff agenda cache on every rebuild, each
// with a delete, and the way to the blocks editor. It keeps no data of its own.
class APP_EXPORT DiasLibresViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    explicit DiasLibresViewModel(QObject *parent = nullptr);

    // The cached blocks whose last date is today or later, by first date.
    QList<models::DateBlock> blocks() const;
    // "5 mar", or "5 mar – 7 mar" for more than one day.
    static QString titleOf(const models::DateBlock &block);
    // The reason or "Día completo"; a partial block: "09:00–13:00", then " · " and the reason.
    static QString subtitleOf(const models::DateBlock &block);

    core::Task<> load();
    core::Task<> reload() override { return load(); }
    core::Task<> addBlock();
    // Deletes at once, without asking; a failure is shown, then the list reloads.
    core::Task<> removeBlock(QString groupId);
    void goBack();

private:
    StaffAgendaService &_agenda;
    core::NavigationService &_navigation;
    core::DialogService *_dialogs = nullptr;
};

#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class InvitarColegasViewModel;
class WidgetSlot;

// "/invitar-colegas-view": the therapist's invitation link for colleagues,
// compact or beside the shell's sidebar.
class APP_EXPORT InvitarColegasView : public QWidget
{
    Q_OBJECT

public:
    explicit InvitarColegasView(InvitarColegasViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~InvitarColegasView() override;

    InvitarColegasViewModel *viewModel() const { return _vm; }

    // "Qué ve tu colega": the three steps and the link to the invitation page.
    // Without `openPage` (no link to open yet) the card has no link.
    static QWidget *pasosCard(std::function<void()> openPage, int spacing);
    // `linkCard` while the profile's load did not fail; else the failure with
    // "Reintentar" in its place (nothing was read: no link to copy or share)
    // or above it (a reload failed: the link read before stays).
    static QWidget *linkOrFailure(InvitarColegasViewModel *viewModel, QWidget *linkCard, bool desktop);
    // What opens the invitation page; nothing while there is no link.
    static std::function<void()> openPageOf(InvitarColegasViewModel *viewModel);

private:
    InvitarColegasViewModel *_vm;
};

class APP_EXPORT InvitarColegasCompact : public QWidget
{
    Q_OBJECT

public:
    explicit InvitarColegasCompact(InvitarColegasViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    InvitarColegasViewModel *_vm;
    WidgetSlot *_content;
};

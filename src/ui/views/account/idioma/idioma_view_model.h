#pragma once

#include "app_export.h"
#include "core/base_view_model.h"

#include <QList>
#include <QString>

// The language of the notes. Spanish is the only one for now; the others are
// listed as coming later and cannot be chosen.
class APP_EXPORT IdiomaViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    struct Language {
        QString name;
        bool selected = false;
    };

    explicit IdiomaViewModel(QObject *parent = nullptr);

    static QList<Language> languages();
    void goBack();
    bool canGoBack() const;
};

#pragma once

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

#include <functional>

// Records every address it is asked to open and answers as the test says;
// `onOpen` lets a test play the browser that follows the address.
class FakeUrlLauncher final : public platform::UrlLauncher
{
public:
    bool answer = true;
    QList<QUrl> opened;
    std::function<void(const QUrl &)> onOpen;

    bool openExternal(const QUrl &url) override
    {
        opened.append(url);
        if (onOpen)
            onOpen(url);
        return answer;
    }
};

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// One navigation as the windows ask for it and as the before-navigation event
// reports it: what the login page's start-game form sent is handed to the game
// window whole in one of these.
struct NavigationRequest {
    QString url;
    // 0x2: no history entry, 0x4: do not answer from the cache; others are ignored.
    int flags = 0;
    // A frame of the current page; keywords such as "_self" and "_blank" name none.
    QString targetFrame;
    // Set for a POST (even when empty), unset for a GET.
    std::optional<QByteArray> postData;
    // The body's type, sent as Content-Type with a POST.
    QString contentType;
    // Further request headers, "Name: value" lines separated by CR LF.
    QString headers;
    // What a page's form told of its POST beyond the bytes: the character set
    // the body is written in (empty: unknown), and the page that sent it with
    // its referrer policy, so that the request the client sends on carries
    // the Origin and Referer the page's own would have.
    QString charset;
    QString sourcePage;
    QString referrerPolicy;

    bool isPost() const { return postData.has_value(); }
    static NavigationRequest get(const QString& url)
    {
        NavigationRequest request;
        request.url = url;
        return request;
    }
};

}  // namespace velmora

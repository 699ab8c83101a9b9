#pragma once

#include <QString>

namespace velmora {

// What a failed top-level load means for the player.
enum class FailureKind {
    None,              // no failure
    Aborted,           // replaced or stopped: nothing to say
    Network,           // refused, reset, name not found, empty answer, offline: retried by itself
    Insecure,          // the connection is not secure: never retried, never accepted
    ServerPage,        // an HTTP error with the server's own page: shown as sent
    ServerError,       // an HTTP error without a page
    TooMuchStored,     // HTTP 431: the site's stored login data is too big
    TimedOut,          // no answer within the time limit: retried by itself
    TooManyRedirects,  // the server sends the page round in a loop: not retried by itself
    // The player cancelled the site's login question: never retried.
    LoginCancelled,
};

// What a server's answer with this HTTP status means; hasOwnPage: the answer
// brought a page of its own to show. (The engine tells its own failures apart.)
FailureKind classifyHttpStatus(int status, bool hasOwnPage);

// Whether the client tries the load again by itself.
bool retriesByItself(FailureKind kind);

// The one line saying why the page is not there, in the player's language.
QString failureReason(FailureKind kind, int code);

// True when a cookie of this domain is sent to host: its own, and those of
// the domains above it (the cookies a 431 is cleared of).
bool cookieSentTo(const QString& cookieDomain, const QString& host);

// Waits before automatic retries: 5, 10, 20, 40, then every 60 seconds.
int retryDelayMs(int retriesSoFar);

}  // namespace velmora

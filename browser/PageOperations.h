#pragma once

#include "base/HandlerGuard.h"

#include <QObject>

#include <deque>
#include <functional>
#include <utility>

namespace velmora {

// The operations asked of one page (loads, stops, scripts), run in the order
// asked, but never while driving the page is unsafe: while any page's script
// is blocked waiting for the bridge's answer, while one of the browser's
// event handlers runs (both would re-enter the engine), and while a blank
// page asked for has not committed yet (a load started right after it would
// abort it). Held operations run from the event loop; what handlers ask for
// goes before anything queued earlier, as it answers what just happened.
class PageOperations : public QObject {
public:
    explicit PageOperations(QObject* parent);

    // Runs op now, or queues it when it may not run yet or others wait.
    void perform(std::function<void()> op);

    // Runs one of the browser's event handlers.
    template <typename F>
    void raise(F&& handler)
    {
        ++m_eventDepth;
        guard(std::forward<F>(handler));
        --m_eventDepth;
        if (m_eventDepth == 0 && !m_handlerOps.empty())
            scheduleFlush();
    }

    // Runs f while a page's script waits for the bridge's answer: no page of
    // any browser is driven until it has returned.
    template <typename F>
    void whileScriptWaits(F&& f)
    {
        ++s_bridgeDepth;
        std::forward<F>(f)();
        --s_bridgeDepth;
        if (!m_handlerOps.empty() || !m_ops.empty())
            scheduleFlush();
    }

    // Holds operations until the blank page commits, or at most limitMs, so
    // one that never commits cannot hold them for good.
    void holdForBlank(int limitMs);
    void releaseBlankHold();
    // The blank page held for went with its page; what waits runs with the
    // next operation asked for.
    void pageReplaced() { m_holdForBlank = false; }

    void clear();

private:
    bool mayRun() const { return s_bridgeDepth == 0 && m_eventDepth == 0; }
    void scheduleFlush();
    void flush();
    void takeHandlerOps();

    static inline int s_bridgeDepth = 0;
    int m_eventDepth = 0;
    bool m_holdForBlank = false;
    bool m_flushScheduled = false;
    std::deque<std::function<void()>> m_ops;
    // Asked for by handlers and while a script waits.
    std::deque<std::function<void()>> m_handlerOps;
};

}  // namespace velmora

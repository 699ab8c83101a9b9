#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace velmora {

// Whether a page still answers when a load is asked of it. A page whose
// script never returns (an endless loop) takes no load, runs no script and
// draws nothing, and only ending its process brings it back: the engine's
// word on its process says so at once, and otherwise a script of the
// client's that gets no answer in time, while the load has not started.
class PageWatch : public QObject {
public:
    static constexpr int kAnswerLimitMs = 1500;

    struct Page {
        // The engine's word: true while its process answers it.
        std::function<bool()> answering;
        // Runs a script of the client's in the page; answered: any answer.
        std::function<void(std::function<void()> answered)> ping;
        // The page waits on the player (its own dialog is open): not hung.
        std::function<bool()> waitsOnPlayer;
    };

    // hung: the page did not answer a load asked of it.
    PageWatch(QObject* parent, Page page, std::function<void()> hung);

    // Before a load is asked of the page: false when it is known not to answer.
    bool answering() const;
    // A load was asked of it: hung follows unless it answers or starts the load in time.
    void watchLoad();
    // The page took the load, or went (a new process takes the next one).
    void settle();

private:
    void expired();

    Page m_page;
    std::function<void()> m_hung;
    QTimer* m_timer;
    int m_round = 0;  // the watch a late answer belongs to
    bool m_answered = true;
};

}  // namespace velmora

#pragma once

#include <QObject>

class TForm1;
class TForm2;
class TForm3;

namespace velmora {

// The client's three windows and how they meet: the only place that knows
// more than one of them. Creates the launcher (shown), the cache cleaner and
// the game window (hidden), and wires the hand-off, the game page's warm-up,
// new windows and every ending.
class ClientWindows : public QObject {
    Q_OBJECT
public:
    explicit ClientWindows(int channel);
    // Pages go before their shared profile, so the engine writes its cookies out.
    ~ClientWindows() override;

    TForm1* launcher() const { return m_launcher; }
    TForm2* game() const { return m_game; }
    TForm3* cleaner() const { return m_cleaner; }

    // The system asked the program to end (a signal): the pages stop and the
    // event loop returns, to the same teardown as the windows' own exits.
    void endBySystem();

private:
    void end();
    void showException(std::exception_ptr error);

    TForm1* m_launcher = nullptr;
    TForm3* m_cleaner = nullptr;
    TForm2* m_game = nullptr;
    bool m_ending = false;
};

}  // namespace velmora

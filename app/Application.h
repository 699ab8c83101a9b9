#pragma once

#include <QApplication>

namespace velmora {

// The application object. Exceptions never unwind through the toolkit:
// whatever escapes an event handler is shown and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace velmora

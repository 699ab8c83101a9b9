// The floor of the benchmark: one engine view showing the page named on the
// command line, and nothing else. No client can start faster or smaller on
// the same engine.
//
//     velmora-floor <address> [<width>x<height>]
//
// With a size, the view takes it once a page after the first has loaded, as
// the game window, with a page of that size, takes over from the login view
// at the hand-off: the login page keeps the login view's size and memory.
#include <QApplication>
#include <QSize>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    // The size of the client's login view.
    view.resize(681, 366);
    QSize gameSize;
    if (argc > 2) {
        const QStringList parts = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
        if (parts.size() == 2)
            gameSize = QSize(parts[0].toInt(), parts[1].toInt());
    }
    if (!gameSize.isEmpty()) {
        // After the game page's load, not at its start: the hand-off stays the
        // engine's own, and the memory with the game page is that at the game's size.
        QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view, gameSize, loads = 0]() mutable {
            if (++loads > 1 && view.size() != gameSize)
                view.resize(gameSize);
        });
    }
    view.load(QUrl(QString::fromLocal8Bit(argc > 1 ? argv[1] : "about:blank")));
    view.show();
    return app.exec();
}

#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventCrossing GdkEventCrossing;
class QKeyEvent;

namespace velmora {

// Opens GTK on the X display Qt uses; false when it cannot (no X display).
// Call before the first GtkEmbed.
bool initGtk();

// The window scale GTK draws at, decided for both toolkits at start-up; set
// before initGtk.
void setGtkWindowScale(int scale);

// Shows a GTK window of the page's (a dialog) over the Qt window it belongs
// to: centred on it and kept above it by the window manager (X11's
// transient-for, which may name a window of another toolkit).
void keepAboveWindow(GtkWidget* gtkWindow, QWidget* qtWindow);

// A GTK widget (the page's view) shown in a Qt window. It lives in an XEmbed
// plug placed in this widget's area. The plug's X window takes no keys of its
// own: they reach the Qt window first, so the window's hot keys work with the
// page focused, and what the window leaves is handed to the page, through the
// input method on GTK's side. The keyboard focus follows the player's clicks
// both ways. The pointer's events X gives to the plug alone: the right
// button's and the page's context-menu requests pass the application's hook
// here. The plug covers only the part of this widget its parents show
// (the game window sets its page a few pixels beyond its panel): an X window
// is not cut to the Qt widgets around it, so the child is laid out inside the
// plug at its full size, the hidden part left outside.
//
// This is the one place that knows the page is an X11 window: a second host
// (a Wayland session without XWayland, where GTK 3 has no plug, or another
// platform's native view) replaces this class alone, keeping its interface:
// a widget that shows the view, passes on the keys the window leaves, takes
// the focus when asked, and covers only what its parents show.
class GtkEmbed : public QWidget {
    Q_OBJECT
public:
    explicit GtkEmbed(GtkWidget* child, QWidget* parent = nullptr);
    ~GtkEmbed() override;

    // The two widgets shown change places, each going on in the other's plug.
    void exchangeChildren(GtkEmbed& other);
    // Gives the embedded widget the keyboard focus within its window, which
    // is neither raised nor activated: it holds the keys once the player
    // brings the window up.
    void focusChild();
    // As the player's click in the page does: its window is activated too.
    void activateAndFocusChild();
    // Whether the application's hook keeps this press or release of the
    // page's, or its context-menu request, from the page.
    bool hookTakesButton(const GdkEventButton* event);
    bool hookTakesMenu();
    // The plug's X window (tests find the page's place on the screen by it).
    unsigned long plugWindow() const { return m_plugWindow; }
    // How many of GTK's pixels one of this widget's is: 1 where both
    // toolkits scale alike, else the page's zoom makes up the difference.
    double gtkPixelsPerQtPixel() const;
    // Whether GTK's side believes it has the focus now.
    bool childHasFocus() const { return m_focused; }
    // Whether the child's leave or enter goes no further: a leave with the
    // pointer still over the child, and the enter after it.
    bool keepsCrossing(const GdkEventCrossing& crossing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void sendXEmbed(long message, long detail = 0, long data1 = 0);
    void forwardKey(const QKeyEvent* event);
    void updateFocus();
    void watchParents();
    void updateClip();
    void takeChild(GtkWidget* child);

    GtkWidget* m_plug = nullptr;
    GtkWidget* m_child = nullptr;
    GtkWidget* m_layout = nullptr;
    unsigned long m_plugWindow = 0;
    QWidget* m_container = nullptr;
    bool m_focused = false;
    bool m_activeSent = false;
    bool m_rightPressTaken = false;  // its release goes the same way
    bool m_leaveHeld = false;        // a leave of the child's, the pointer still over it
    QList<QPointer<QWidget>> m_watched;
};

}  // namespace velmora

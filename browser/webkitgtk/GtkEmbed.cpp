#include "browser/webkitgtk/GtkEmbed.h"

#include "base/MessageHook.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <cmath>

#include <xcb/xcb.h>

// GLib's and X's headers last: they define words Qt uses.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef None
#undef Bool
#undef Status

namespace velmora {
namespace {

// XEmbed's messages (freedesktop.org's XEmbed protocol).
constexpr long kWindowActivate = 1;
constexpr long kWindowDeactivate = 2;
constexpr long kFocusIn = 4;
constexpr long kFocusOut = 5;
constexpr long kFocusCurrent = 0;

Display* gdkDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Key events X delivers to a plug (the pointer over the page, the Qt window
// focused) are Qt's: they are handed to the plug's Qt window as if it had
// been under the pointer, and Qt sends them on to the focused widget. A plug
// is known by the Qt widget that holds its window.
class PlugKeys : public QAbstractNativeEventFilter {
public:
    static PlugKeys& instance()
    {
        static PlugKeys keys;
        return keys;
    }
    void add(uint32_t plug, QWidget* holder)
    {
        if (m_plugs.isEmpty())
            QCoreApplication::instance()->installNativeEventFilter(this);
        m_plugs.insert(plug, holder);
    }
    void remove(uint32_t plug) { m_plugs.remove(plug); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        const auto it = m_plugs.constFind(key->event);
        if (it == m_plugs.constEnd())
            return false;
        QWidget* top = it.value()->window();
        key->event = static_cast<xcb_window_t>(top->winId());
        key->child = XCB_NONE;
        // X counts in the screen's pixels, Qt's widgets in the forms' own.
        const QPointF at = QPointF(it.value()->mapTo(top, QPoint(0, 0))) * top->devicePixelRatioF();
        key->event_x = static_cast<int16_t>(key->event_x + qRound(at.x()));
        key->event_y = static_cast<int16_t>(key->event_y + qRound(at.y()));
        return false;
    }

private:
    QHash<uint32_t, QWidget*> m_plugs;
};

// The plug's X window selects no key events, so X hands them on to the Qt
// window it sits in (XInput 2 selections included).
void takeKeysAway(unsigned long window)
{
    Display* display = gdkDisplay();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes))
        XSelectInput(display, window, attributes.your_event_mask & ~(KeyPressMask | KeyReleaseMask));
    int count = 0;
    XIEventMask* masks = XIGetSelectedEvents(display, window, &count);
    if (masks) {
        for (int i = 0; i < count; ++i) {
            if (masks[i].mask_len * 8 > XI_KeyRelease) {
                XIClearMask(masks[i].mask, XI_KeyPress);
                XIClearMask(masks[i].mask, XI_KeyRelease);
            }
        }
        XISelectEvents(display, window, masks, count);
        XFree(masks);
    }
    XFlush(display);
}

bool isModifierKeyval(guint keyval)
{
    return (keyval >= GDK_KEY_Shift_L && keyval <= GDK_KEY_Hyper_R) || keyval == GDK_KEY_ISO_Level3_Shift ||
           keyval == GDK_KEY_ISO_Level5_Shift || keyval == GDK_KEY_Mode_switch || keyval == GDK_KEY_Num_Lock;
}

gboolean childPressed(GtkWidget*, GdkEvent* event, gpointer embed)
{
    // The player's own click in the page may bring its window up.
    QPointer<GtkEmbed> target(static_cast<GtkEmbed*>(embed));
    QMetaObject::invokeMethod(
        target,
        [target] {
        if (target)
            target->activateAndFocusChild();
        },
        Qt::QueuedConnection);
    return static_cast<GtkEmbed*>(embed)->hookTakesButton(&event->button) ? TRUE : FALSE;
}

// The plug's child hears the pointer leave and come back with each press,
// though it never left (a window of its own hears no such thing). The engine
// hands each on to the page and waits for the page to take it before the
// press itself: under a busy page a click waited two or three of its frames.
// A leave with the pointer still over the child, and the enter after it, go
// no further.
gboolean childCrossed(GtkWidget*, GdkEvent* event, gpointer embed)
{
    return static_cast<GtkEmbed*>(embed)->keepsCrossing(event->crossing) ? TRUE : FALSE;
}

gboolean childReleased(GtkWidget*, GdkEvent* event, gpointer embed)
{
    return static_cast<GtkEmbed*>(embed)->hookTakesButton(&event->button) ? TRUE : FALSE;
}

// The menu key and Shift+F10 reach GTK as keys: the page's context menu they
// ask for is a request of its own, judged as Qt's are.
gboolean childMenuAsked(GtkWidget*, gpointer embed)
{
    return static_cast<GtkEmbed*>(embed)->hookTakesMenu() ? TRUE : FALSE;
}

// GTK ends the program on any X error it did not expect. A window Qt and GTK
// both know can go on one side first (its parent's native window went, a plug
// was torn down while still drawn into): the error is written, not fatal.
int xErrorWritten(Display* display, XErrorEvent* error)
{
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text - 1);
    qWarning("velmora: X error ignored: %s (request %d.%d, resource 0x%lx)", text, error->request_code,
             error->minor_code, error->resourceid);
    return 0;
}

// GTK's window scale: the one decided for both toolkits at start-up.
int g_windowScale = 1;

}  // namespace

void setGtkWindowScale(int scale)
{
    g_windowScale = std::max(1, scale);
}

bool initGtk()
{
    static int opened = -1;
    if (opened >= 0)
        return opened == 1;
    // The page sits in an X window of Qt's: GTK must speak X too (XWayland
    // on a Wayland session, as Qt does).
    gdk_set_allowed_backends("x11");
    opened = gtk_init_check(nullptr, nullptr) ? 1 : 0;
    if (opened != 1)
        return false;
    XSetErrorHandler(xErrorWritten);
    // The scale is the window scale alone: the desktop's Xft/DPI, which
    // carries it too, would scale the page's text a second time. A player's
    // own GDK_SCALE is the scale decided, so this keeps it.
    gdk_x11_display_set_window_scale(gdk_display_get_default(), g_windowScale);
    const QByteArray textScale = qgetenv("GDK_DPI_SCALE");
    bool given = false;
    double text = textScale.toDouble(&given);
    if (!given || text <= 0)
        text = 1;
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", static_cast<gint>(96 * 1024 * text), nullptr);
    return true;
}

void keepAboveWindow(GtkWidget* gtkWindow, QWidget* qtWindow)
{
    gtk_widget_realize(gtkWindow);
    GdkWindow* own = gtk_widget_get_window(gtkWindow);
    if (!own || !qtWindow)
        return;
    GtkRequisition size;
    gtk_widget_get_preferred_size(gtkWindow, nullptr, &size);
    // Qt's frame in screen pixels, then in GTK's.
    const double toGtk = qtWindow->devicePixelRatioF() / gtk_widget_get_scale_factor(gtkWindow);
    const QRectF frame = qtWindow->frameGeometry();
    const QRect over(qRound(frame.x() * toGtk), qRound(frame.y() * toGtk), qRound(frame.width() * toGtk),
                     qRound(frame.height() * toGtk));
    gtk_window_move(GTK_WINDOW(gtkWindow), over.x() + (over.width() - size.width) / 2,
                    over.y() + (over.height() - size.height) / 2);
    Display* display = gdkDisplay();
    XSetTransientForHint(display, GDK_WINDOW_XID(own), static_cast<Window>(qtWindow->winId()));
    XFlush(display);
}

GtkEmbed::GtkEmbed(GtkWidget* child, QWidget* parent) : QWidget(parent)
{
    initGtk();
    m_plug = gtk_plug_new(0);
    // A layout, not a box: the child keeps its full size in a smaller plug.
    m_layout = gtk_layout_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(m_plug), m_layout);
    takeChild(child);
    gtk_widget_realize(m_plug);
    gtk_widget_show_all(m_plug);
    gtk_widget_grab_focus(m_child);
    m_plugWindow = gtk_plug_get_id(GTK_PLUG(m_plug));
    takeKeysAway(m_plugWindow);

    QWindow* plugWindow = QWindow::fromWinId(static_cast<WId>(m_plugWindow));
    m_container = QWidget::createWindowContainer(plugWindow, this);
    m_container->setFocusPolicy(Qt::StrongFocus);
    m_container->installEventFilter(this);
    setFocusProxy(m_container);
    PlugKeys::instance().add(static_cast<uint32_t>(m_plugWindow), m_container);
    watchParents();
    updateClip();
}

GtkEmbed::~GtkEmbed()
{
    PlugKeys::instance().remove(static_cast<uint32_t>(m_plugWindow));
    g_signal_handlers_disconnect_by_data(m_child, this);
    // GTK's window goes first, then Qt forgets the foreign window. X may have
    // taken the plug's window already with the Qt window it sat in (a window
    // the window system closed): what GTK then asks of it fails, and fails
    // inside this trap, never in one of GTK's own, which would end the program.
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    gtk_widget_destroy(m_plug);
    gdk_x11_display_error_trap_pop_ignored(display);
    gdk_display_flush(display);
}

void GtkEmbed::takeChild(GtkWidget* child)
{
    m_child = child;
    gtk_layout_put(GTK_LAYOUT(m_layout), m_child, 0, 0);
    gtk_widget_set_can_focus(m_child, TRUE);
    g_signal_connect(m_child, "button-press-event", G_CALLBACK(childPressed), this);
    g_signal_connect(m_child, "button-release-event", G_CALLBACK(childReleased), this);
    g_signal_connect(m_child, "popup-menu", G_CALLBACK(childMenuAsked), this);
    g_signal_connect(m_child, "enter-notify-event", G_CALLBACK(childCrossed), this);
    g_signal_connect(m_child, "leave-notify-event", G_CALLBACK(childCrossed), this);
    m_leaveHeld = false;
}

bool GtkEmbed::keepsCrossing(const GdkEventCrossing& crossing)
{
    if (crossing.mode != GDK_CROSSING_NORMAL)
        return false;
    if (crossing.type == GDK_ENTER_NOTIFY)
        return std::exchange(m_leaveHeld, false);
    GtkAllocation area;
    gtk_widget_get_allocation(m_child, &area);
    m_leaveHeld = crossing.window == gtk_widget_get_window(m_child) && crossing.x >= 0 && crossing.y >= 0 &&
                  crossing.x < area.width && crossing.y < area.height;
    return m_leaveHeld;
}

void GtkEmbed::exchangeChildren(GtkEmbed& other)
{
    GtkWidget* mine = GTK_WIDGET(g_object_ref(m_child));
    GtkWidget* theirs = GTK_WIDGET(g_object_ref(other.m_child));
    for (GtkEmbed* embed : {this, &other}) {
        g_signal_handlers_disconnect_by_data(embed->m_child, embed);
        gtk_container_remove(GTK_CONTAINER(embed->m_layout), embed->m_child);
    }
    takeChild(theirs);
    other.takeChild(mine);
    for (GtkEmbed* embed : {this, &other}) {
        gtk_widget_show(embed->m_child);
        embed->updateClip();
        gtk_widget_grab_focus(embed->m_child);
        // What each side believes of the focus is the other view's now.
        embed->m_focused = false;
        embed->updateFocus();
    }
    g_object_unref(mine);
    g_object_unref(theirs);
}

void GtkEmbed::focusChild()
{
    m_container->setFocus(Qt::OtherFocusReason);
    updateFocus();
}

void GtkEmbed::activateAndFocusChild()
{
    if (QWidget* top = window(); top && !top->isActiveWindow())
        top->activateWindow();
    m_container->setFocus(Qt::MouseFocusReason);
    updateFocus();
}

// X gives the page's presses to GTK, never to Qt: the right button's are
// offered to the application's hook here, and a press it takes from the page
// takes its release along.
bool GtkEmbed::hookTakesButton(const GdkEventButton* event)
{
    if (event->button != 3)
        return false;
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS: {
        MSG msg;
        msg.hwnd = m_container;
        msg.message = event->type == GDK_BUTTON_PRESS ? WM_RBUTTONDOWN : WM_RBUTTONDBLCLK;
        m_rightPressTaken = MessageHook::offer(msg, event->time);
        return m_rightPressTaken;
    }
    case GDK_3BUTTON_PRESS:
        // Made of the press just judged.
        return m_rightPressTaken;
    case GDK_BUTTON_RELEASE: {
        const bool taken = m_rightPressTaken;
        m_rightPressTaken = false;
        return taken;
    }
    default: return false;
    }
}

bool GtkEmbed::hookTakesMenu()
{
    MSG msg;
    msg.hwnd = m_container;
    msg.message = WM_CONTEXTMENU;
    return MessageHook::offer(msg, gtk_get_current_event_time());
}

void GtkEmbed::sendXEmbed(long message, long detail, long data1)
{
    Display* display = gdkDisplay();
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_plugWindow;
    event.xclient.message_type = XInternAtom(display, "_XEMBED", 0);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    // The plug's window goes with the Qt window it sits in, before this
    // widget learns of it (a focus change as the window closes): a message
    // to it then fails, inside this trap, never in GTK's own handler, which
    // would end the program.
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    XSendEvent(display, m_plugWindow, 0, NoEventMask, &event);
    XFlush(display);
    gdk_x11_display_error_trap_pop_ignored(gdk);
}

void GtkEmbed::updateFocus()
{
    const bool active = window() && window()->isActiveWindow();
    const bool focused = active && m_container->hasFocus();
    if (active != m_activeSent) {
        m_activeSent = active;
        sendXEmbed(active ? kWindowActivate : kWindowDeactivate);
    }
    if (focused != m_focused) {
        m_focused = focused;
        sendXEmbed(focused ? kFocusIn : kFocusOut, kFocusCurrent);
    }
}

void GtkEmbed::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        updateFocus();
    if (event->type() == QEvent::ParentChange) {
        watchParents();
        updateClip();
    }
    QWidget::changeEvent(event);
}

void GtkEmbed::resizeEvent(QResizeEvent* event)
{
    updateClip();
    QWidget::resizeEvent(event);
}

void GtkEmbed::moveEvent(QMoveEvent* event)
{
    updateClip();
    QWidget::moveEvent(event);
}

// What this widget's parents show of it depends on where each of them sits
// in the next and how large it is, up to the window.
void GtkEmbed::watchParents()
{
    for (const QPointer<QWidget>& watched : std::as_const(m_watched))
        if (watched)
            watched->removeEventFilter(this);
    m_watched.clear();
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        parent->installEventFilter(this);
        m_watched.append(parent);
        if (parent->isWindow())
            break;
    }
}

void GtkEmbed::updateClip()
{
    if (!m_container)
        return;
    QRect shown = rect();
    QPoint offset;  // this widget's origin in the parent at hand
    for (const QWidget* at = this; at && !at->isWindow(); at = at->parentWidget()) {
        offset += at->pos();
        shown &= at->parentWidget()->rect().translated(-offset);
    }
    // Nothing shown (a panel not laid out yet): the whole, as without parents.
    if (shown.isEmpty())
        shown = rect();
    // Qt sizes the plug's X window in screen pixels (its own pixels times
    // its scale); GTK counts that over its window scale.
    m_container->setGeometry(shown);
    const double toGtk = gtkPixelsPerQtPixel();
    const auto gtkUnits = [toGtk](int qtPixels) { return static_cast<int>(std::lround(qtPixels * toGtk)); };
    gtk_widget_set_size_request(m_child, gtkUnits(width()), gtkUnits(height()));
    gtk_layout_set_size(GTK_LAYOUT(m_layout), static_cast<guint>(gtkUnits(width())),
                        static_cast<guint>(gtkUnits(height())));
    gtk_layout_move(GTK_LAYOUT(m_layout), m_child, -gtkUnits(shown.x()), -gtkUnits(shown.y()));
}

double GtkEmbed::gtkPixelsPerQtPixel() const
{
    return devicePixelRatioF() / std::max(1, gtk_widget_get_scale_factor(m_plug));
}

bool GtkEmbed::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_container && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        updateClip();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_container) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: updateFocus(); break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: forwardKey(static_cast<QKeyEvent*>(event)); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A key event Qt made itself (an accessibility tool's, a test's) carries no
// X key: it is given the X key of its text or of its named key.
static void synthesizedKey(const QKeyEvent* key, GdkEventKey* out)
{
    static const struct {
        int qt;
        guint gdk;
    } named[] = {
        {Qt::Key_Return, GDK_KEY_Return},       {Qt::Key_Enter, GDK_KEY_KP_Enter}, {Qt::Key_Tab, GDK_KEY_Tab},
        {Qt::Key_Backspace, GDK_KEY_BackSpace}, {Qt::Key_Escape, GDK_KEY_Escape},  {Qt::Key_Delete, GDK_KEY_Delete},
        {Qt::Key_Left, GDK_KEY_Left},           {Qt::Key_Right, GDK_KEY_Right},    {Qt::Key_Up, GDK_KEY_Up},
        {Qt::Key_Down, GDK_KEY_Down},           {Qt::Key_Home, GDK_KEY_Home},      {Qt::Key_End, GDK_KEY_End},
        {Qt::Key_Space, GDK_KEY_space}};
    for (const auto& n : named) {
        if (key->key() == n.qt)
            out->keyval = n.gdk;
    }
    const QString text = key->text();
    if (!out->keyval && text.size() == 1 && text.at(0).isPrint())
        out->keyval = gdk_unicode_to_keyval(text.at(0).unicode());
    if (!out->keyval)
        return;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), out->keyval, &keys,
                                          &count) &&
        count > 0)
        out->hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
}

void GtkEmbed::forwardKey(const QKeyEvent* key)
{
    if (!m_focused)
        updateFocus();
    GdkWindow* target = gtk_widget_get_window(m_plug);
    if (!target)
        return;
    GdkEvent* event = gdk_event_new(key->type() == QEvent::KeyPress ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = FALSE;
    event->key.time = static_cast<guint32>(key->timestamp());
    event->key.state = key->nativeModifiers();
    event->key.keyval = key->nativeVirtualKey();
    event->key.hardware_keycode = static_cast<guint16>(key->nativeScanCode());
    if (!event->key.keyval)
        synthesizedKey(key, &event->key);
    event->key.group = static_cast<guint8>((key->nativeModifiers() >> 13) & 0x3);
    event->key.is_modifier = isModifierKeyval(event->key.keyval) ? 1 : 0;
    const QByteArray text = key->text().toUtf8();
    event->key.string = g_strndup(text.constData(), text.size());
    event->key.length = text.size();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

}  // namespace velmora

#pragma once

#include <QByteArray>

namespace velmora {

// The engine's command line (QTWEBENGINE_CHROMIUM_FLAGS, blank-separated) with
// one more feature switched off. The engine keeps only the last
// --disable-features switch, so the feature joins that one's list.
QByteArray withEngineFeatureDisabled(const QByteArray& flags, const QByteArray& feature);

// What the client needs of the engine, added to whatever flags the
// environment already gives it. The network service runs in a process of its
// own: when the engine swaps its network stack after clearing the HTTP cache,
// frames are then handed fresh connections instead of losing their server.
QByteArray clientEngineFlags(const QByteArray& flags);

// Whether the engine is told to draw its pages without the GPU
// (--disable-gpu among the flags). The windows then take its frames as plain
// images: an OpenGL context per window would only copy those images again.
bool engineDrawsWithoutGpu(const QByteArray& flags);

}  // namespace velmora

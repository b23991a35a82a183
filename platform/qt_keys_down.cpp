#include "platform/qt_keys_down.h"

#include <cstdlib>

#include <QGuiApplication>

#if LUMADRA_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace {

bool query_enabled = true;  // GUI thread only

}  // namespace

void SetKeysDownQueryForTesting(bool enabled) { query_enabled = enabled; }

QSet<quint32> KeysDownNow()
{
    QSet<quint32> down;
#if LUMADRA_HAS_XCB
    if (!query_enabled || !qGuiApp)
        return down;
    // Present only when the program runs on the xcb platform.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return down;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    // A failed query knows nothing: the rule on key events alone still holds.
    if (!reply)
        return down;
    // 32 bytes, one bit per keycode, keycode 8 * byte + bit.
    for (quint32 code = 0; code < 256; ++code)
        if (reply->keys[code / 8] & (1u << (code % 8)))
            down.insert(code);
    std::free(reply);
#else
    (void)query_enabled;
#endif
    return down;
}

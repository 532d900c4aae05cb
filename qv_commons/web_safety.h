#pragma once
// The web engine's safety settings, in one place for both web modules (the
// launcher's and the knowledge base's): scripts run, but open no window, reach
// no clipboard, no local file and no plug-in. Header-only, so only a module
// that links the web engine includes it.
#include <QWebEngineSettings>

namespace qv {

inline void applyWebSafety(QWebEngineSettings *s, bool localStorage, bool mediaNeedsGesture)
{
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, localStorage);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, mediaNeedsGesture);
}

} // namespace qv

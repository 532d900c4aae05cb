#pragma once
// The launcher's start-up, in its documented order, shared with the
// screenshot program: every step finishes before the next begins.

// Environment, knowledge-base values, error reporting, tray, updates, the
// PC's identity, texts, the stored state, the platform, the window set-up
// and the log clean-up.
void startServices();
// QVAppState.platformIndex = 1 and appVersion = getAppVersion(), no notification.
void initPlatform();
// Fonts, the style and the language (the knowledge base follows it).
void startLook();

#pragma once
// The launcher's start-up, in its documented order, shared with the
// screenshot program: every step finishes before the next begins, but for
// the identity, which the calls that need it wait for.
#include <QList>
#include <QStringList>

#include <optional>

struct MovedAside;

// Environment, knowledge-base values, error reporting, tray, updates, the
// PC's identity (started only, see below), texts, the stored state, the
// platform, the window set-up and the log clean-up.
void startServices();
// Derives the PC's identity off the UI thread (a first start on Windows asks
// three shell tools, each for up to 10 s): the window does not wait for it;
// the backend calls that send its hash do, and QVAppState::systemID holds the
// hash once it is known.
void startSystemId();
// The lower floors log through what start-up hands them: a failing button
// handler, a refused picture and the knowledge base write to the day log.
void connectLowerFloorLogs();
// QVAppState.platformIndex = 1 and appVersion = getAppVersion(), no notification;
// big blocks freed from then on go back to the system.
void initPlatform();
// The data, config and cache folders of this user, and the vendor folder
// above them, made owner-only (0700): an earlier version may have left them
// open, and their files are read later. A data, config or cache folder of
// another user's is moved aside and a new one made (claimOwnFolder). Gives
// what the day log should say.
QStringList tightenOwnFolders();
// Moves aside what another user put at the config folder's settings files
// (venue, headset server, updater, secret key) before their readers run, so that the
// window names them; the notices for the day log.
QStringList claimOwnConfigFiles();
// Writes what start-up saw to the day log (on or off as the store just read
// says) and, once the event loop runs and the window is up, tells the
// operator in one snack bar of everything moved aside so far.
void reportStartNotices(const QStringList &notices);
// That snack bar's text; empty when nothing was moved.
QString movedAsideNotice(const QList<MovedAside> &moved);
// The style and the language (the knowledge base follows it).
void startLook();
// The theme's fonts and the program's font made from them. The launcher runs
// this after its first frame (the splash draws no text; the fonts are half of
// what a start computes); the screenshot program before its window.
void startFonts();
// How the web views are drawn this run: on the GPU when `forced` says so or,
// unforced, where the PC has one whose OpenGL is not a software renderer;
// else on the CPU. Before the first window, which is made ready for it
// (MyApp does so).
void startWebGraphics(std::optional<bool> forced);
// Loads both web modules and starts the engine, which takes the UI thread
// for most of a second (seconds beside busy processes). The launcher runs it
// after its first frame, while the splash shows and nothing moves, so that
// the first web view costs what any page change does.
void startWebEngine();

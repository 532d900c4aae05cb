#pragma once
// Pictures from outside (news, games, zones, Markdown, knowledge-base cards)
// bounded before they reach a screen: raster formats only, a byte cap per
// picture, a cap on its declared size, decoding on a worker at the size it is
// shown, and one budget for the decoded pictures the screens hold at once.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace bounded_picture {

inline constexpr qint64 kMaxBytes = 16LL * 1024 * 1024;
// Declared pixels: JPEG decodes straight at a fraction of its size, the
// other formats are decoded whole and then scaled.
inline constexpr qint64 kMaxScaledPixels = 100'000'000;
inline constexpr qint64 kMaxWholePixels = 16'000'000;
inline constexpr qint64 kHeldBudgetBytes = 160LL * 1024 * 1024;

enum class Fit {
    Cover,  // fills the box, cut at two edges
    Within  // fits inside the box
};

struct Decoded
{
    QImage image;
    QSize naturalSize;  // of the file, when it could be read
    QString error;      // set when image is null
};

// Decodes on the calling thread, never larger than the picture itself nor
// than `box` needs (an empty box: 1024 x 1024). Only PNG, JPEG, WebP and GIF,
// known by their first bytes; anything else is refused.
Decoded decode(const QByteArray &bytes, QSize box, Fit fit);
// The same for the base64 text of a `data:` address.
Decoded decodeBase64(const QString &base64, QSize box, Fit fit);
// Runs a decode on the picture workers (two at a time); done runs on
// context's thread, and not at all once context is gone.
void decodeInBackground(QObject *context, std::function<Decoded()> decode, std::function<void(Decoded)> done);

// "the picture is larger than 16 MiB"
QString tooLargeText(qint64 limit = kMaxBytes);

// Where a picture not shown is noted ("Picture not shown: <address> - <why>");
// start-up hands in the day log, else it goes to the console.
void setRefusalLog(std::function<void(const QString &)> log);
void logRefusal(const QString &line);

// The budget: reserve before a decoded picture is kept, release when it goes.
bool reserveHeld(qint64 bytes);
void releaseHeld(qint64 bytes);
qint64 heldBytes();
// kHeldBudgetBytes unless a test sets a smaller one (nullopt: the default again).
qint64 heldBudget();
void setHeldBudgetForTesting(std::optional<qint64> bytes);
// The most held at once since the last reset.
qint64 peakHeldBytes();
void resetPeakHeld();

} // namespace bounded_picture

#pragma once
// Watches an area of the X display from a thread and a connection of its
// own, so a UI thread that stalls cannot delay or skip a read: every
// `periodMs` it reads the area and notes whether the read is blank, as the
// caller's rule says. Header-only: what uses it links xcb.
#include <QElapsedTimer>
#include <QRect>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace testsupport {

struct ScreenRead
{
    qint64 ms = 0; // since the watch began
    bool blank = false;
};

// The share of the sampled pixels in the commonest colour, and in pure white
// or pure black. Every 7th pixel: a stride prime to the row length samples
// every column.
inline double commonestColourShare(const uint32_t *pixels, int count)
{
    std::unordered_map<uint32_t, int> colours;
    int sampled = 0, commonest = 0;
    for (int i = 0; i < count; i += 7, ++sampled)
        commonest = std::max(commonest, ++colours[pixels[i] & 0xffffff]);
    return sampled ? double(commonest) / sampled : 1.0;
}
inline double whiteOrBlackShare(const uint32_t *pixels, int count)
{
    int white = 0, black = 0, sampled = 0;
    for (int i = 0; i < count; i += 7, ++sampled) {
        const uint32_t rgb = pixels[i] & 0xffffff;
        white += rgb == 0xffffff ? 1 : 0;
        black += rgb == 0 ? 1 : 0;
    }
    return sampled ? double(std::max(white, black)) / sampled : 1.0;
}

class ScreenAreaWatch
{
public:
    using BlankRule = std::function<bool(const uint32_t *pixels, int count)>;

    ScreenAreaWatch(const QRect &area, int periodMs, BlankRule isBlank)
        : m_area(area), m_periodMs(periodMs), m_isBlank(std::move(isBlank))
    {
        m_clock.start();
        m_thread = std::thread([this] { run(); });
    }
    ~ScreenAreaWatch() { stop(); }
    ScreenAreaWatch(const ScreenAreaWatch &) = delete;
    ScreenAreaWatch &operator=(const ScreenAreaWatch &) = delete;

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<ScreenRead> reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }
    int blankReads() const
    {
        const std::vector<ScreenRead> all = reads();
        return int(std::count_if(all.begin(), all.end(), [](const ScreenRead &r) { return r.blank; }));
    }
    bool failed() const { return m_failed; }

private:
    void run()
    {
        xcb_connection_t *x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            m_failed = true;
            xcb_disconnect(x);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        while (!m_stop) {
            const qint64 at = m_clock.elapsed();
            xcb_get_image_reply_t *image = xcb_get_image_reply(
                x,
                xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(m_area.x()), int16_t(m_area.y()),
                              uint16_t(m_area.width()), uint16_t(m_area.height()), ~0u),
                nullptr);
            if (!image) {
                m_failed = true;
                break;
            }
            const bool blank = m_isBlank(reinterpret_cast<const uint32_t *>(xcb_get_image_data(image)),
                                         xcb_get_image_data_length(image) / 4);
            std::free(image);
            {
                std::lock_guard lock(m_mutex);
                m_reads.push_back({at, blank});
            }
            const qint64 next = at + m_periodMs - m_clock.elapsed();
            if (next > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(next));
        }
        xcb_disconnect(x);
    }

    QRect m_area;
    int m_periodMs;
    BlankRule m_isBlank;
    QElapsedTimer m_clock;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_mutex;
    std::vector<ScreenRead> m_reads;
};

} // namespace testsupport

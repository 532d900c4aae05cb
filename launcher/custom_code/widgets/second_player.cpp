#include "launcher/custom_code/widgets/second_player.h"

#include "qv_commons/loading_indicator.h"
#include "launcher/quorvin/safe_web_page.h"
#include "qv_commons/web_engine_view.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickWidget>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QTimer>
#include <QUuid>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <cmath>

QString SecondPlayer::autoplayScript()
{
    return QStringLiteral(R"JS((function () {
  function tryPlay() {
    var v = document.querySelector('video');
    if (!v) return;
    v.loop = true;
    if (!v.dataset.holvaneLoopBound) {
      v.dataset.holvaneLoopBound = '1';
      v.addEventListener('ended', function () {
        try {
          v.currentTime = 0;
          var again = v.play();
          if (again && typeof again.catch === 'function') again.catch(function () {});
        } catch (e) {}
      });
    }
    try {
      var p = v.play();
      if (p && typeof p.catch === 'function') p.catch(function () {});
    } catch (e) {}
  }
  tryPlay();
  document.addEventListener('DOMContentLoaded', tryPlay);
  window.addEventListener('load', tryPlay);
})();)JS");
}

QString SecondPlayer::volumeScript(double volume)
{
    const double v = std::isfinite(volume) ? std::clamp(volume, 0.0, 100.0) : 0.0;
    // QString::number ignores the locale: 0.4, never 0,4.
    return QStringLiteral("if(document.querySelector('video')) { document.querySelector('video').volume = ")
           + QString::number(v / 100.0, 'g', 12) + QStringLiteral("; }");
}

QString SecondPlayer::blurScript(double sigma, const QColor &backdrop)
{
    const double s = std::isfinite(sigma) ? std::clamp(sigma, 0.0, 100.0) : 0.0;
    if (s <= 0)
        return QStringLiteral("void 0;");
    // The engine blurs a CSS filter on its one compositor thread, at full
    // size, each frame: a slideshow at 1024x800. A canvas a quarter the size
    // blurred by a quarter the radius and drawn back at full size looks the
    // same (a blur holds no detail finer than itself) for a sixteenth of the
    // work, on the page's own thread. Scaled up a little so the blurred edges
    // stay outside the view.
    // A video drawn into a canvas leaves each frame converted to full size in
    // the engine's image cache, which fills to about 470 MB whatever the
    // canvas's size. The decoder's own planes, copied out, sampled down and
    // blurred here, leave nothing behind; other frame formats are drawn.
    return QStringLiteral(R"JS((function () {
  var v = document.querySelector('video');
  if (!v || v.dataset.holvaneBlur) return;
  v.dataset.holvaneBlur = '1';
  var sigma = %1, shrink = 4, grow = 1.05;
  var c = document.createElement('canvas');
  c.dataset.holvaneBlur = '1';
  // A background tells the compositor the canvas is opaque: the video under it is then not drawn.
  c.style.cssText = 'position:fixed;pointer-events:none;margin:0;padding:0;border:0;background:%2';
  v.insertAdjacentElement('afterend', c);
  var g = c.getContext('2d', {alpha: false});
  function place() {
    var r = v.getBoundingClientRect();
    var w = Math.max(1, Math.ceil(r.width * grow / shrink)), h = Math.max(1, Math.ceil(r.height * grow / shrink));
    if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
    var cw = r.width * grow, ch = r.height * grow;
    c.style.left = (r.left - (cw - r.width) / 2) + 'px';
    c.style.top = (r.top - (ch - r.height) / 2) + 'px';
    c.style.width = cw + 'px';
    c.style.height = ch + 'px';
  }
  // The part of a vw x vh picture that covers the canvas, as a background does.
  function crop(vw, vh) {
    var k = Math.max(c.width / vw, c.height / vh), sw = c.width / k, sh = c.height / k;
    return {x: (vw - sw) / 2, y: (vh - sh) / 2, w: sw, h: sh};
  }
  function draw() {
    place();
    var vw = v.videoWidth, vh = v.videoHeight;
    if (!vw || !vh) return;
    var s = crop(vw, vh);
    g.filter = 'blur(' + (sigma / shrink) + 'px)';
    g.drawImage(v, s.x, s.y, s.w, s.h, 0, 0, c.width, c.height);
  }
  // One pass of a running box average along `count` samples `step` apart, for each of `lines` lines.
  function box(a, b, r, step, count, lines, lineStep) {
    for (var l = 0; l < lines; l++) {
      for (var ch = 0, o = l * lineStep; ch < 3; ch++, o++) {
        var sum = 0, i;
        for (i = -r; i <= r; i++) sum += a[o + Math.min(count - 1, Math.max(0, i)) * step];
        for (i = 0; i < count; i++) {
          b[o + i * step] = sum / (2 * r + 1);
          sum += a[o + Math.min(count - 1, i + r + 1) * step] - a[o + Math.max(0, i - r) * step];
        }
      }
    }
  }
  // Kept from frame to frame: arrays made anew 30 times a second only grow the heap.
  var planes = null, busy = false, d = null, e = null, img = null;
  function paint(f, layout) {
    place();
    var w = c.width, h = c.height, vw = f.visibleRect.width, vh = f.visibleRect.height, s = crop(vw, vh);
    if (!img || img.width !== w || img.height !== h) {
      d = new Float32Array(w * h * 4); e = new Float32Array(w * h * 4); img = g.createImageData(w, h);
    }
    var Y = layout[0], U = layout[1], V = layout[2], p = planes;
    // HD video is mostly BT.709, the rest BT.601; both in studio range.
    var m = f.colorSpace && f.colorSpace.matrix === 'bt709' ? [1.793, 0.213, 0.533, 2.112] : [1.596, 0.392, 0.813, 2.017];
    for (var y = 0; y < h; y++) {
      var sy = Math.min(vh - 1, (s.y + (y + 0.5) * s.h / h) | 0);
      var yr = Y.offset + sy * Y.stride, ur = U.offset + (sy >> 1) * U.stride, vr = V.offset + (sy >> 1) * V.stride;
      for (var x = 0; x < w; x++) {
        var sx = Math.min(vw - 1, (s.x + (x + 0.5) * s.w / w) | 0), q = (y * w + x) * 4;
        var yy = 1.164 * (p[yr + sx] - 16), uu = p[ur + (sx >> 1)] - 128, vv = p[vr + (sx >> 1)] - 128;
        d[q] = yy + m[0] * vv; d[q + 1] = yy - m[1] * uu - m[2] * vv; d[q + 2] = yy + m[3] * uu;
      }
    }
    // Three box passes each way are a Gaussian to the eye.
    var sd = sigma / shrink, r = Math.max(1, Math.round(Math.sqrt(4 * sd * sd + 1) / 2));
    for (var t = 0; t < 3; t++) { box(d, e, r, 4, w, h, w * 4); box(e, d, r, w * 4, h, w, 4); }
    var o = img.data;
    for (var i = 0; i < o.length; i += 4) { o[i] = d[i]; o[i + 1] = d[i + 1]; o[i + 2] = d[i + 2]; o[i + 3] = 255; }
    g.putImageData(img, 0, 0);
  }
  function onFrame() {
    v.requestVideoFrameCallback(onFrame);
    if (busy) return;
    var f = null;
    try { f = new VideoFrame(v); } catch (err) { f = null; }
    if (!f || (f.format !== 'I420' && f.format !== 'I420A')) { if (f) f.close(); draw(); return; }
    var n = f.allocationSize();
    if (!planes || planes.byteLength < n) planes = new Uint8Array(n);
    busy = true;
    f.copyTo(planes).then(function (layout) { paint(f, layout); }, draw)
      .finally(function () { f.close(); busy = false; });
  }
  function onAnimation() { draw(); requestAnimationFrame(onAnimation); }
  if (v.requestVideoFrameCallback && window.VideoFrame) v.requestVideoFrameCallback(onFrame);
  else if (v.requestVideoFrameCallback) v.requestVideoFrameCallback(function again() { draw(); v.requestVideoFrameCallback(again); });
  else requestAnimationFrame(onAnimation);
  window.addEventListener('resize', draw);
})();)JS")
        .arg(QString::number(s, 'g', 12), backdrop.name(QColor::HexRgb));
}

SecondPlayer::SecondPlayer(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_stack(new QStackedLayout(this)),
      m_spinner(new LoadingIndicator(40, m_params.loadingColor, 3))
{
    auto *spinnerBox = new QWidget;
    auto *l = new QVBoxLayout(spinnerBox);
    l->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerBox);
    start();
}

SecondPlayer::~SecondPlayer()
{
    dispose();
}

QVSafeWebPage *SecondPlayer::page() const
{
    return m_view ? qobject_cast<QVSafeWebPage *>(m_view->page()) : nullptr;
}

void SecondPlayer::start()
{
    // 1. The view and its page; the page's video may start without a gesture.
    m_view = qv::newWebEngineView();
    auto *webPage = new QVSafeWebPage(m_view, /*mediaNeedsGesture=*/false);
    m_view->setPage(webPage);
    m_stack->addWidget(m_view);

    // 2. The autoplay script at the creation of every document.
    QWebEngineScript script;
    m_scriptId = QStringLiteral("holvane-autoplay-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    script.setName(m_scriptId);
    script.setSourceCode(autoplayScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    webPage->scripts().insert(script);

    // 3. After every completed navigation: the volume, then autoplay.
    m_loadConnection = connect(webPage, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!page())
            return;
        if (ok) {
            playLoadedPage();
            return;
        }
        // A bare video address: the engine plays the file in a document of
        // its own yet reports the load as failed. What the page holds decides.
        QPointer<SecondPlayer> self(this);
        page()->runJavaScript(holdsVideoScript(), [self](const QVariant &holds) {
            if (!self)
                return;
            if (holds.toBool())
                self->playLoadedPage();
            else
                emit self->pageLoaded(false);
        });
    });

    // 4., 5. Background; pop-ups are refused by the page itself.
    webPage->setBackgroundColor(m_params.backgroundColor);

    // 6. Load the address.
    if (!webPage->loadAddress(QUrl(m_params.videoUrl))) {
        fail(QStringLiteral("unsupported-address"),
             QStringLiteral("Only http and https video addresses are played: ") + m_params.videoUrl);
        return;
    }

    // The view's Quick scene, made once its page loads, clears to white until
    // the page's first frame, about 0.2 s for a first view on the GPU: over
    // the whole window (a trailer) that is a white window. Its colour is set
    // at each show, as moving the view into a window resets it.
    for (QQuickWidget *scene : m_view->findChildren<QQuickWidget *>())
        scene->installEventFilter(this);

    // 7. Volume and autoplay on the current document; 8. show the page.
    applyVolume();
    applyBlur();
    webPage->runJavaScript(autoplayScript());
    m_ready = true;
    m_stack->setCurrentWidget(m_view);
    emit started();
}

bool SecondPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        if (auto *scene = qobject_cast<QQuickWidget *>(watched))
            scene->setClearColor(m_params.backgroundColor);
    return QWidget::eventFilter(watched, event);
}

QString SecondPlayer::holdsVideoScript()
{
    // An error page holds no video; a file the engine cannot play has its error set.
    return QStringLiteral("(function () { var v = document.querySelector('video'); "
                          "return !!v && !v.error; })();");
}

void SecondPlayer::playLoadedPage()
{
    applyVolume();
    applyBlur();
    page()->runJavaScript(autoplayScript());
    emit navigationCompleted();
    emit pageLoaded(true);
}

void SecondPlayer::onPageLoaded(std::function<void(bool ok)> handler)
{
    connect(this, &SecondPlayer::pageLoaded, this, std::move(handler));
}

void SecondPlayer::fail(const QString &code, const QString &message)
{
    qWarning().noquote() << "Video player start failed:" << code << message;
    emit startFailed(code, message);
    QPointer<SecondPlayer> self(this);
    QTimer::singleShot(0, this, [self, code, message] {
        if (!self)
            return;
        auto *box = new QMessageBox(self->window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(QStringLiteral("Error"));
        box->setTextFormat(Qt::PlainText); // the address came from outside
        box->setText(QStringLiteral("Code: ") + code + QLatin1Char('\n') + QStringLiteral("Message: ") + message);
        box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        box->open();
    });
}

void SecondPlayer::applyVolume()
{
    if (page())
        page()->runJavaScript(volumeScript(m_params.volume));
}

void SecondPlayer::applyBlur()
{
    if (page() && m_params.blurSigma > 0)
        page()->runJavaScript(blurScript(m_params.blurSigma, m_params.backgroundColor));
}

void SecondPlayer::setParams(const Params &params)
{
    const bool volumeChanged = params.volume != m_params.volume;
    // The address and the colours of a running player stay as they were.
    m_params.volume = params.volume;
    if (volumeChanged && m_ready)
        applyVolume();
}

void SecondPlayer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_loadConnection);
    if (QVSafeWebPage *p = page()) {
        if (m_params.removeScriptOnDispose && !m_scriptId.isEmpty()) {
            for (const QWebEngineScript &s : p->scripts().find(m_scriptId))
                p->scripts().remove(s);
        }
    }
    if (m_view) {
        m_stack->removeWidget(m_view);
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    m_ready = false;
}

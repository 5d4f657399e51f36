// The camera model: the sensor's free-running clock and what each frame saw.
#include "platform/camera_model/camera_model.h"

#include "platform/camera_model/camera_shake.h"
#include "platform/camera_model/scene_history.h"
#include "platform/camera_model/sensor_rect.h"
#include "platform/camera_model/window_watcher.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

struct CameraModel {
    CameraModelSettings s;
    int64_t t0Ns;              // frame 0 starts exposing here (before jitter)
    int64_t periodNs, exposureNs, readoutNs, jitterNs;
    SceneHistory history;
    Sensor sensor;
    double rowStepNs;          // rolling shutter less the screen's scan-out, per row
    std::vector<double> rowAmbient, rowDisplay;  // the light each row gathered
    WindowWatcher *watcher;
    long long nowFrames;       // frames made by CameraModelRenderNow
    // The window as CameraModelRenderRect sees it: kept at about one scene
    // pixel per frame pixel, whatever the sensor's size.
    int sceneWidth, sceneHeight;
    std::vector<uint8_t> scene;
    CameraShake shake;         // where each frame's picture stands
};

static const double kDefaultLatencyMs = 10.0;  // a typical panel's delay
static const double kDefaultRefreshHz = 60.0;
// Where the display's refreshes fall against the camera's frames when
// nobody says: a phase inside the window that lets a half follow the last
// in the very next frame at 60 Hz and 30 frames/s, kept so figures taken on
// the default rig stay comparable.
static const double kDefaultPhaseMs = 7.3;
static const double kDefaultJitterMs = 0.3;
static const double kUsPerShutterStep = 20.0;
static const double kUsPerIsoPacket = 125.0;   // one isochronous cycle

int64_t CameraModelNowNs(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int64_t CameraModelRealtimeUs(int64_t monoNs) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    int64_t mono = CameraModelNowNs();
    return (int64_t)tv.tv_sec * 1000000 + tv.tv_usec + (monoNs - mono) / 1000;
}

double CameraModelExposureFromShutter(unsigned shutter, double periodMs) {
    double ms = shutter * kUsPerShutterStep / 1000.0;
    return std::max(0.001, std::min(ms, periodMs));
}

void CameraModelSettingsInit(CameraModelSettings *s, int width, int height,
                             double framesPerSecond, unsigned shutter) {
    std::memset(s, 0, sizeof *s);
    s->width = width;
    s->height = height;
    s->sensorWidth = s->viewWidth = width;
    s->sensorHeight = s->viewHeight = height;
    s->periodMs = 1000.0 / framesPerSecond;
    s->exposureMs = CameraModelExposureFromShutter(shutter, s->periodMs);
    // Format 0 spreads a frame over 240 isochronous packets at 30 frames/s
    // (one 320-pixel YUV 4:2:2 line a packet in mode 1), and over
    // proportionally more at lower rates: 0.9 of a frame period.
    double packets = 240.0 * 30.0 / framesPerSecond;
    s->readoutMs = packets * kUsPerIsoPacket / 1000.0;
    s->refreshHz = kDefaultRefreshHz;
    s->displayPhaseMs = kDefaultPhaseMs;
    s->displayLatencyMs = kDefaultLatencyMs;
    s->jitterMs = kDefaultJitterMs;
    s->mark = 1;
    ModelSettingNumber("LUMICOR_SIM_EXPOSURE_MS", &s->exposureMs, 0.001, 10000.0);
    ModelSettingNumber("LUMICOR_SIM_DISPLAY_LATENCY_MS", &s->displayLatencyMs, 0.0, 10000.0);
    ModelSettingNumber("LUMICOR_SIM_DISPLAY_HZ", &s->refreshHz, 10.0, 1000.0);
    ModelSettingNumber("LUMICOR_SIM_DISPLAY_PHASE_MS", &s->displayPhaseMs, 0.0, 1000.0);
    // A percent is far beyond any crystal's error; a rate that far off is a
    // rate of its own.
    ModelSettingNumber("LUMICOR_SIM_CAMERA_PPM", &s->clockPpm, -10000.0, 10000.0);
    ModelSettingNumber("LUMICOR_SIM_DISPLAY_STALL_MS", &s->displayStallMs, 0.0, 10000.0);
    ModelSettingNumber("LUMICOR_SIM_DISPLAY_STALL_EVERY_MS", &s->displayStallEveryMs, 0.0, 1e6);
    // Beyond half a period frames could swap places.
    ModelSettingNumber("LUMICOR_SIM_JITTER_MS", &s->jitterMs, 0.0, s->periodMs * 0.45);
    SensorSettingsInit(&s->sensor);
}

static int64_t Ns(double ms) { return (int64_t)std::llround(ms * 1e6); }

int64_t CameraModelSensorPeriodNs(const CameraModelSettings *s) {
    return Ns(s->periodMs * (1.0 + s->clockPpm / 1e6));
}

DisplayTiming CameraModelDisplayTiming(const CameraModelSettings *s, int64_t t0Ns) {
    DisplayTiming d;
    d.refreshNs = Ns(1000.0 / s->refreshHz);
    d.phaseNs = t0Ns + Ns(s->displayPhaseMs);
    d.latencyNs = Ns(s->displayLatencyMs);
    d.stallNs = Ns(s->displayStallMs);
    d.stallEveryNs = Ns(s->displayStallEveryMs);
    return d;
}

static bool WholeFrameSensor(const CameraModelSettings *s) {
    return s->sensorWidth == s->width && s->sensorHeight == s->height && s->viewX == 0 &&
           s->viewY == 0 && s->viewWidth == s->width && s->viewHeight == s->height;
}

// The window is kept at the view's size divided by the sensor's binning
// into the frame, so that a binned frame reads about one scene pixel per
// frame pixel; never beyond 1024 on its long side (the window grab scales
// every change to this size). The frame itself where the sensor is the frame.
static void SceneSize(const CameraModelSettings *s, int *w, int *h) {
    if (WholeFrameSensor(s)) {
        *w = s->width;
        *h = s->height;
        return;
    }
    int f = std::max(1, std::min(s->sensorWidth / std::max(1, s->width),
                                 s->sensorHeight / std::max(1, s->height)));
    *w = std::max(1, s->viewWidth / f);
    *h = std::max(1, s->viewHeight / f);
    int longest = std::max(*w, *h);
    if (longest > 1024) {
        *w = std::max(1, (int)((long long)*w * 1024 / longest));
        *h = std::max(1, (int)((long long)*h * 1024 / longest));
    }
}

CameraModel *CameraModelNew(const CameraModelSettings *s) {
    CameraModel *m = new CameraModel;
    m->s = *s;
    m->periodNs = CameraModelSensorPeriodNs(s);
    m->exposureNs = Ns(s->exposureMs);
    // The frame is complete when its last row is read: a rolling shutter
    // slower than the link delays it.
    m->readoutNs = Ns(std::max(s->readoutMs, s->sensor.rollingMs));
    m->jitterNs = Ns(s->jitterMs);
    m->nowFrames = 0;
    CameraShakeInit(&m->shake);
    // An exposure looks back at most this far from its delivery.
    int64_t keep = m->exposureNs + m->readoutNs + m->jitterNs + Ns(s->sensor.scanoutMs) + Ns(1000.0);
    SceneSize(s, &m->sceneWidth, &m->sceneHeight);
    SceneHistoryInit(&m->history, m->sceneWidth, m->sceneHeight, keep);
    m->scene.assign((size_t)m->sceneWidth * m->sceneHeight * 3, 0);
    SensorInit(&m->sensor, &s->sensor, s->width, s->height);
    m->rowStepNs = s->height > 0 ? (s->sensor.rollingMs - s->sensor.scanoutMs) * 1e6 / s->height : 0.0;
    m->rowAmbient.assign(s->height, 1.0);
    m->rowDisplay.assign(s->height, 1.0);
    // The clock starts once the sensor is ready, so that no frame falls
    // due while its tables are still being made.
    m->t0Ns = CameraModelNowNs();
    DisplayTiming d = CameraModelDisplayTiming(s, m->t0Ns);
    m->watcher = WindowWatcherStart(&m->history, &d);
    return m;
}

void CameraModelFree(CameraModel *m) {
    if (!m) return;
    WindowWatcherStop(m->watcher);
    delete m;
}

const CameraModelSettings *CameraModelGetSettings(const CameraModel *m) { return &m->s; }

// A fixed pseudo-random offset in [-1, 1] for frame k, so the timeline is a
// function of k alone.
static double JitterOf(int64_t k) {
    uint64_t x = (uint64_t)k * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 29;
    return (double)(x >> 11) / (double)(1ULL << 53) * 2.0 - 1.0;
}

static int64_t StartNs(const CameraModel *m, int64_t k) {
    return m->t0Ns + k * m->periodNs + (int64_t)(JitterOf(k) * (double)m->jitterNs);
}

int64_t CameraModelDeliveryNs(const CameraModel *m, int64_t k) {
    return StartNs(m, k) + m->exposureNs + m->readoutNs;
}

int64_t CameraModelFrameAt(const CameraModel *m, int64_t monoNs) {
    int64_t since = monoNs - m->t0Ns - m->exposureNs - m->readoutNs;
    int64_t k = since <= 0 ? 0 : since / m->periodNs;
    while (k > 0 && CameraModelDeliveryNs(m, k - 1) >= monoNs) k--;
    while (CameraModelDeliveryNs(m, k) < monoNs) k++;
    return k;
}

// The mark: an 8 x 8 white square in the frame's bottom strip, stepping one
// place per frame along the whole edge (a 40-frame cycle at 320 wide), so a
// live view visibly runs even when the window shows nothing, and anyone who
// looks once a second sees it move.
static void DrawMark(uint8_t *rgb, int w, int h, long long frame, int size) {
    int places = w / size;
    if (places < 1 || h < size) return;
    int x0 = (int)(frame % places) * size;
    for (int y = h - size; y < h; y++) std::memset(rgb + ((size_t)y * w + x0) * 3, 255, size * 3);
}

// The light each row gathered over its own exposure window: lamps on the
// room's part, the backlight on the screen's, the frame's own brightness on
// both. Rows read by one caller at a time (each backend renders on one
// thread).
// Frame row r starts exposing firstNs + r * rowNs after the frame's start.
static void RowLightFrom(CameraModel *m, int64_t k, int64_t start, int64_t exposureNs,
                         double firstNs, double rowNs) {
    const SensorSettings &s = m->s.sensor;
    double frame = SensorFrameFactor(&s, k);
    for (int r = 0; r < m->s.height; r++) {
        int64_t from = start + (int64_t)std::llround(firstNs + rowNs * r);
        m->rowAmbient[r] = frame * SensorLampMean(&s, from, from + exposureNs);
        m->rowDisplay[r] = frame * SensorBacklightMean(&s, from, from + exposureNs);
    }
}

// The scene as frame k's picture stands: moved by the mount's shake and by
// any re-aiming, before the sensor's own pixels see it.
static void MoveWithCamera(CameraModel *m, int64_t k, uint8_t *rgb) {
    double dx, dy;
    CameraShakeOf(&m->shake, k, &dx, &dy);
    CameraShakeMove(rgb, m->s.width, m->s.height, dx, dy);
}

static void RowLight(CameraModel *m, int64_t k, int64_t start, int64_t exposureNs) {
    RowLightFrom(m, k, start, exposureNs, 0.0,
                 m->s.sensor.rollingMs * 1e6 / (m->s.height > 0 ? m->s.height : 1));
}

void CameraModelRender(CameraModel *m, int64_t k, uint8_t *rgb) {
    if (!WholeFrameSensor(&m->s)) {
        CameraModelRenderRect(m, k, 0, 0, m->s.sensorWidth, m->s.sensorHeight, rgb);
        return;
    }
    int64_t start = StartNs(m, k);
    SceneHistoryExposeRows(&m->history, start, start + m->exposureNs, m->rowStepNs, rgb);
    MoveWithCamera(m, k, rgb);
    RowLight(m, k, start, m->exposureNs);
    SensorApply(&m->sensor, k, m->rowAmbient.data(), m->rowDisplay.data(), rgb);
    if (m->s.mark) DrawMark(rgb, m->s.width, m->s.height, k, 8);
}

// The frame from the scene, as the sensor part [x, x + w) x [y, y + h) reads it.
static void SampleRect(CameraModel *m, int x, int y, int w, int h, uint8_t *rgb) {
    const CameraModelSettings &s = m->s;
    SensorRect view = {s.viewX, s.viewY, s.viewWidth, s.viewHeight}, part = {x, y, w, h};
    SensorRectSample(m->scene.data(), m->sceneWidth, m->sceneHeight, &view, &part, rgb, s.width,
                     s.height);
}

void CameraModelRenderRect(CameraModel *m, int64_t k, int x, int y, int w, int h, uint8_t *rgb) {
    const CameraModelSettings &s = m->s;
    const int sh = m->sceneHeight;
    int64_t start = StartNs(m, k);
    // A rolling shutter starts each sensor row later; the screen shows each
    // of its rows later as it scans out. Per row of the scene, the two
    // together, as CameraModelRender does per frame row.
    double rollingRowNs = s.sensor.rollingMs * 1e6 / std::max(1, s.sensorHeight);
    double offsetNs = s.viewY * rollingRowNs;
    double stepNs = (double)s.viewHeight / sh * rollingRowNs - s.sensor.scanoutMs * 1e6 / sh;
    SceneHistoryExposeRows(&m->history, start + (int64_t)offsetNs,
                           start + (int64_t)offsetNs + m->exposureNs, stepNs, m->scene.data());

    SampleRect(m, x, y, w, h, rgb);
    MoveWithCamera(m, k, rgb);

    RowLightFrom(m, k, start, m->exposureNs, y * rollingRowNs,
                 (double)h / std::max(1, s.height) * rollingRowNs);
    SensorApply(&m->sensor, k, m->rowAmbient.data(), m->rowDisplay.data(), rgb);
    // The mark keeps to a 40th of the frame's width, so it looks the same
    // once the driver layer has scaled the frame to 320 wide.
    if (s.mark) DrawMark(rgb, s.width, s.height, k, std::max(1, s.width / 40));
}

void CameraModelSetGain(CameraModel *m, double factor) { SensorSetGain(&m->sensor, factor); }
void CameraModelSetAutoGain(CameraModel *m, int on) { SensorSetAutoGain(&m->sensor, on); }
double CameraModelGain(CameraModel *m) { return SensorGain(&m->sensor); }
int CameraModelAutoGain(CameraModel *m) { return SensorAutoGain(&m->sensor); }

void CameraModelRenderNow(CameraModel *m, uint8_t *rgb) {
    if (WholeFrameSensor(&m->s)) {
        WindowWatcherReadNow(m->watcher, rgb);
    } else {
        WindowWatcherReadNow(m->watcher, m->scene.data());
        SampleRect(m, 0, 0, m->s.sensorWidth, m->s.sensorHeight, rgb);
    }
    MoveWithCamera(m, m->nowFrames, rgb);
    // An instant, not an exposure: the light as it is now.
    RowLight(m, m->nowFrames, CameraModelNowNs(), 0);
    SensorApply(&m->sensor, m->nowFrames, m->rowAmbient.data(), m->rowDisplay.data(), rgb);
    if (m->s.mark) DrawMark(rgb, m->s.width, m->s.height, m->nowFrames, 8);
    m->nowFrames++;
}

void CameraModelRgbToUyvy(const uint8_t *rgb, uint8_t *uyvy, int width, int height) {
    // The forward transform of libdc1394's own YUV 4:2:2 converter (full
    // range, BT.601 weights), chroma averaged over each pixel pair.
    size_t pairs = (size_t)width * height / 2;
    for (size_t i = 0; i < pairs; i++, rgb += 6, uyvy += 4) {
        int r0 = rgb[0], g0 = rgb[1], b0 = rgb[2], r1 = rgb[3], g1 = rgb[4], b1 = rgb[5];
        int y0 = (306 * r0 + 601 * g0 + 117 * b0 + 512) >> 10;
        int y1 = (306 * r1 + 601 * g1 + 117 * b1 + 512) >> 10;
        int r = (r0 + r1 + 1) >> 1, g = (g0 + g1 + 1) >> 1, b = (b0 + b1 + 1) >> 1;
        int u = ((-172 * r - 340 * g + 512 * b + 512) >> 10) + 128;
        int v = ((512 * r - 429 * g - 83 * b + 512) >> 10) + 128;
        uyvy[0] = (uint8_t)std::min(255, std::max(0, u));
        uyvy[1] = (uint8_t)std::min(255, y0);
        uyvy[2] = (uint8_t)std::min(255, std::max(0, v));
        uyvy[3] = (uint8_t)std::min(255, y1);
    }
}

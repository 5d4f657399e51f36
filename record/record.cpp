// The recording, from the key to the file, read top-down. RecordSequence is
// the command: it captures a burst of 60 frames under alternating pattern
// halves, then exports them to "input.avi" with their timing beside it.
// CaptureBurst is the capture, step by step:
//
//   1. references: each half held until the camera's picture of it
//      settles, the pictures every frame is checked against, and the
//      camera's period from their stamps; told apart only where the
//      camera comes back to each picture when the halves are sent again
//      (a scene that drifts by itself differs from a second before, and
//      comes back to neither), which the first paced pass's frames show
//      as they alternate, or else both halves sent again and held; a
//      later recording keeps the
//      ones the recording before settled, for as long as its frames fit
//      them (the fit itself tells, so a stale picture never passes a
//      wrong frame);
//   2. rig: on the first recording (or after the rig stopped bearing out),
//      probes that find how long before a frame a half must go out;
//   3. paced passes: each half sent at the measured lead before one frame
//      of the camera's clock, the next only once that frame's exposure is
//      over; later passes take again just the frames that showed the wrong
//      half or that the camera lost or damaged on the way; leads that held
//      and stopped holding (a display on a clock of its own drifts) send
//      the halves a period further apart at once; a pass whose
//      frames no longer fit the references (the camera moved, the light
//      changed) has them taken anew first, with the rig, the way the
//      first recording takes them;
//   4. retakes: what the passes did not get right, one half held on screen
//      until the camera shows it wholly;
//   5. counts: the frames passed over and lost, for the timing file.
//
// Where the two halves look the same in the window, steps 1 to 4 have
// nothing to do: each half is sent and the next frame taken, unchecked and
// unwaited for, at the camera's own rate.
//
// A real camera free-runs, delivers each frame a readout after its
// exposure and queues finished frames; a display shows a swap at its next
// refresh plus its panel's delay. That is why "draw, then grab" is not
// enough, and why every frame is checked against the settled pictures.
// Flipping, plane conversion and file writing all wait for the export.
#include "record/record.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "camera/camera.h"
#include "pattern/pattern.h"
#include "record/burst.h"
#include "record/capture_state.h"
#include "record/elapsed_clock.h"
#include "record/feed/feed.h"
#include "record/feed/frames.h"
#include "record/feed/halves.h"
#include "record/files/export_burst.h"
#include "record/files/staged_file.h"
#include "record/files/timing_log.h"
#include "record/frame_counts.h"
#include "record/frame_judge.h"
#include "record/half_references.h"
#include "record/halves_come_back.h"
#include "record/kept.h"
#include "record/paced_pass.h"
#include "record/picture/alike_halves.h"
#include "record/rig/camera_period.h"
#include "record/rig/rig_measure.h"
#include "record/rig/rig_timing.h"

static const char VideoFileName[] = "input.avi";
static const char TimingFileName[] = "input-timing.txt";

// Halves the camera cannot tell apart are given this long to show: a frame
// stamped two periods after its half went out began its exposure after it
// on a camera whose exposure and readout take less, and the least covers a
// display's own delay before a fast camera's two periods do.
static const long long kBlindDelayLeastUs = 200000;
static const int kBlindDelayPeriods = 2;
// Frames taken after that wait get sixty of them from the moment the
// capture turns to them, each with this many periods more: the frame the
// wait ends in, and a link's losses (one that damages every other frame
// costs two or three periods a frame; twice that is room for a busy host).
// At 30 frames/s that is more than the recording's 20 s from its start,
// where sixty 200 ms waits already take 12 s.
static const int kUncheckedSlackPeriods = 6;
// Retaking one half's frame with the half held gives up after this: the
// frames in flight, the one that saw the half arrive, and a few more.
static const long long kHalfBoundLeastUs = 2000000;
static const int kHalfBoundPeriods = 8;
// Paced passes at most; each later one takes only what the one before did
// not get right, and a pass that brings no good frame ends them anyway.
static const int kPacedPasses = 8;
// A first pass in which more than a tenth of the frames showed the wrong
// half says the rig's timing no longer holds: it is measured again at once,
// and where the pass after that says the same, the next recording measures
// it anew.
static const int kStaleRigWrong = BURST_FRAMES / 10;
// Leads a pass bore out in this many frames before they stopped holding
// held: what changed since is the rig, not the measurement.
static const int kHeldGood = 3;
// A pass in which this many of the frames it judged, and more than a
// quarter of them, did not fit the references says the picture moved or
// changed: more than a passing hand or one jolt. A later pass takes again
// the frames that failed, which are the likeliest not to fit for a moment
// (a jolt, a stall mid-frame): there it takes more than half of them.
static const int kOffPictureLeast = 4;
static const int kOffPictureOneIn = 4;
static const int kOffPictureOneInLater = 2;

// What the program's last recording left for its next one.
static Kept ProgramKept;

ImgFile *VideoFile = NULL;

static void SayWhyNothingWasWritten(const BurstResult *burst);
static int WriteRecording(const unsigned char *store, unsigned char *scratch,
                          const BurstTiming *timing);
static int OpenCapture(Capture *c, Kept *kept, unsigned char *store, size_t frameSize,
                       BurstTiming *timing);
static void CloseCapture(Capture *c);
static long long ShortestPeriodUs(void);
static void TakeAlikeHalves(Capture *c);
static int ReferencesKept(Capture *c, Kept *kept, uint64_t pattern);
static void TakeReferencesAndRig(Capture *c, int sure);
static int HalvesFollowed(Capture *c);
static void TurnToUnchecked(Capture *c);
static void PacedPasses(Capture *c);
static void RetakeWithHalfHeld(Capture *c);
static void NoteRig(Capture *c);
static int FinishCapture(Capture *c, BurstResult *result);

void RecordSequence(void)
{
    const Feed *feed = FeedInUse();
    size_t frameSize = (size_t)feed->width * 3 * (size_t)feed->height;
    unsigned char *store = NULL, *scratch = NULL;
    static BurstTiming timing;
    BurstResult burst;
    int32_t start, end;
    int whole;
    if (frameSize <= SIZE_MAX / BURST_FRAMES)
        store = (unsigned char *)malloc(BURST_FRAMES * frameSize);
    scratch = (unsigned char *)malloc(frameSize);
    if (!store || !scratch) {
        printf("Error allocating memory for the frames.\n");
        goto done;
    }

    LoadPattern();

    printf("capturando imagens...\n");
    start = ElapsedMilliseconds();
    whole = CaptureBurst(&ProgramKept, PatternShown(), store, frameSize, &timing, &burst);
    end = ElapsedMilliseconds();
    printf("imagens capturadas: tempo = %f segundos \n", ElapsedSeconds(start, end));
    // A frame the camera never gave would be stored as some other frame: a
    // video that looks whole and is not. The previous recording stays as it
    // was.
    if (!whole) {
        SayWhyNothingWasWritten(&burst);
        goto done;
    }

    printf("gravando imagens de entrada ...\n");
    if (!WriteRecording(store, scratch, &timing))
        goto done;
    if (burst.retaken > 0)
        printf("The camera lost or damaged %d frames; %d of the %d were taken again.\n",
               burst.lost, burst.retaken, BURST_FRAMES);
    if (burst.failed > 0)
        printf("Warning: %d of the %d frames could not be confirmed to show only their own "
               "half (see input-timing.txt).\n",
               burst.failed, BURST_FRAMES);
    printf("AVI file created.\n");

done:
    free(store);
    free(scratch);
}

static void SayWhyNothingWasWritten(const BurstResult *burst)
{
    if (burst->noMemory)
        printf("Error: not enough memory for the recording; no video file written.\n");
    else if (burst->outOfTime && !FramesGone())
        printf("Error: the recording ran out of its %d s with %d of the %d frames; "
               "no video file written.\n",
               burst->boundSeconds, burst->got, BURST_FRAMES);
    else
        printf("Error: the camera delivered %d of the %d frames; no video file written.\n",
               burst->got, BURST_FRAMES);
}

// The export phase, timed, between the file's creation and its close. Both
// files are written aside and take their names only when complete, so a
// failure (a full disk, a killed process) costs nothing of the recording
// before; the timing goes with the video it describes, or not at all. 1
// when both were written; otherwise it has said why.
static int WriteRecording(const unsigned char *store, unsigned char *scratch,
                          const BurstTiming *timing)
{
    StagedFile video, log;
    memset(&video, 0, sizeof video);
    memset(&log, 0, sizeof log);
    video.fd = log.fd = -1;
    int error = 0, ok = 0;
    int32_t start, end;
    VideoFile = StagedFileOpen(&video, VideoFileName)
                    ? ImgFileNew(video.path, "AVI", &error) : NULL;
    if (!VideoFile) {
        printf("Error creating video file.\n");
        goto done;
    }

    ok = ImgFileSetCompression(VideoFile, "NONE") == IMG_ERR_NONE;
    ok = ok && ImgFileWriteImageInfo(VideoFile, FrameImage->width, FrameImage->height,
                                     IMG_RGB, IMG_BYTE) == IMG_ERR_NONE;
    start = ElapsedMilliseconds();
    ok = ok && ExportBurst(VideoFile, store, scratch, FeedInUse()->width, FeedInUse()->height,
                           FrameImage);
    end = ElapsedMilliseconds();
    printf("imagens gravadas: tempo = %f segundos \n", ElapsedSeconds(start, end));

    ok = ImgFileClose(VideoFile) == IMG_ERR_NONE && ok;
    VideoFile = NULL;
    ok = ok && StagedFileOpen(&log, TimingFileName) && WriteTimingLog(log.path, timing);
    ok = ok && StagedFileCommit(&video);
    ok = ok && StagedFileCommit(&log);
    if (!ok)
        printf("Error writing video file.\n");

done:
    StagedFileDiscard(&video);
    StagedFileDiscard(&log);
    return ok;
}

// The pattern as the window shows it: whether its halves look alike there,
// and its fingerprint (FNV-1a, 64 bits, over its pixels), which only a
// pattern whose halves differ needs: alike halves keep no pictures.
BurstPattern PatternShown(void)
{
    BurstPattern p;
    p.alike = PatternImage && FrameImage &&
              HalvesLookAlike(PatternImage, FrameImage->width, FrameImage->height);
    uint64_t h = 14695981039346656037ULL;
    if (PatternImage && !p.alike) {
        size_t n = (size_t)PatternImage->width * (size_t)PatternImage->height *
                   (size_t)PatternImage->bytesPerPixel;
        for (size_t i = 0; i < n; i++)
            h = (h ^ PatternImage->pixels[i]) * 1099511628211ULL;
    }
    p.fingerprint = h;
    return p;
}

int CaptureBurst(Kept *kept, BurstPattern pattern, unsigned char *store, size_t frameSize,
                 BurstTiming *timing, BurstResult *result)
{
    Capture c;
    int whole = 0;
    memset(result, 0, sizeof *result);
    if (!OpenCapture(&c, kept, store, frameSize, timing)) {
        result->noMemory = 1;
        goto done;
    }
    // The bound follows the camera's own rate: a slow camera needs its 60
    // frames' worth of periods whatever the program does.
    c.deadlineUs = timing->startUs + RecordingBoundUs(FeedInUse()->framesPerSecond);
    FramesDeadline(c.deadlineUs);
    FramesLogStamps(c.deliveries, CAPTURE_DELIVERIES);

    if (pattern.alike) {
        TakeAlikeHalves(&c);
    } else {
        if (!ReferencesKept(&c, kept, pattern.fingerprint))
            TakeReferencesAndRig(&c, 0);
        TurnToUnchecked(&c);
        PacedPasses(&c);
        RetakeWithHalfHeld(&c);
    }
    result->boundSeconds = (int)((c.deadlineUs - timing->startUs + 999999) / 1000000);
    whole = FinishCapture(&c, result);

done:
    CloseCapture(&c);
    return whole;
}

static int OpenCapture(Capture *c, Kept *kept, unsigned char *store, size_t frameSize,
                       BurstTiming *timing)
{
    memset(c, 0, sizeof *c);
    memset(timing, 0, sizeof *timing);
    timing->startUs = CameraNow();
    c->store = store;
    c->frameSize = frameSize;
    c->timing = timing;
    c->refs = &kept->references;
    c->rig = &kept->rig;
    c->refreshes = &kept->refreshes;
    c->lattice = &kept->lattice;
    c->refs->frameSize = frameSize;
    c->refs->width = FeedInUse()->width;
    c->refs->height = FeedInUse()->height;
    c->frame = (unsigned char *)malloc(frameSize);
    c->spare = (unsigned char *)malloc(frameSize);
    c->referenceStamps =
        (long long *)malloc(sizeof *c->referenceStamps * CAPTURE_REFERENCE_STAMPS);
    c->deliveries = (long long *)malloc(sizeof *c->deliveries * CAPTURE_DELIVERIES);
    c->places = (long long *)malloc(sizeof *c->places * CAPTURE_DELIVERIES);
    c->moved = (unsigned char *)malloc(CAPTURE_DELIVERIES);
    return c->frame && c->spare && c->referenceStamps && c->deliveries && c->places &&
           c->moved;
}

static void CloseCapture(Capture *c)
{
    free(c->frame);
    free(c->spare);
    free(c->referenceStamps);
    free(c->deliveries);
    free(c->places);
    free(c->moved);
}

// The shortest period the stamps may show: half the one the camera runs at,
// where it tells (a camera twice as fast as its own setting says is no
// camera this program can pace anyway); a host's burst of frames after a
// stall is far closer.
static long long ShortestPeriodUs(void)
{
    double fps = FeedInUse()->framesPerSecond;
    return fps > 0 ? (long long)(1e6 / fps / 2) : 0;
}

// Halves that look the same: each half sent in turn and the first frame
// stamped after it taken, with no reference, lead or check to wait for.
// The period for the counts comes from the frames themselves.
static void TakeAlikeHalves(Capture *c)
{
    DropQueuedFrames();
    for (int k = 0; k < BURST_FRAMES && !FramesGone() && !FramesOutOfTime(); k++) {
        long long sent = ShowHalf(k % 2), stamp;
        do
            stamp = NextFrame(-1, CaptureSlot(c, k));
        while (stamp >= 0 && stamp <= sent);
        if (stamp < 0)
            break;
        BurstFrame *f = &c->timing->frames[k];
        f->sentUs = sent;
        f->stampUs = stamp;
        f->share = -1;
        f->check = FRAME_EQUAL;
        f->send = SEND_ALIKE;
        c->taken[k] = c->good[k] = 1;
    }
    long long jitter = 0;
    if (!MeasurePeriod(c->deliveries, FramesLogged(), ShortestPeriodUs(), &c->periodUs, &jitter))
        c->periodUs = c->rig->periodUs;
}

// 1, on a later recording: the pictures the recording before settled, and
// the rig they were measured on, kept for the same pattern; the paced
// passes tell whether its frames still fit them (PicturesStillFit). The
// losses are counted at the rig's period.
static int ReferencesKept(Capture *c, Kept *kept, uint64_t pattern)
{
    int same = c->refs->distinct && c->rig->measured && pattern == kept->pattern;
    kept->pattern = pattern;
    if (same)
        c->periodUs = c->rig->periodUs;
    return same;
}

// A frame the references or the rig's probes saw show one half wholly
// fills the first slot of its half that holds no frame yet: on a first
// recording those are the first slots, the three frames each half settled
// on in the slots of that half (0, 2 and 4, then 1, 3 and 5), the probes'
// after them, and the paced pass goes on from the ones after those
// instead of taking again what the camera already showed, as later passes
// and the retakes take a slot's frame whenever it comes. It is judged
// once the pictures are settled.
static void KeepShownHalf(void *context, int half, long long sent, long long stamp,
                          const unsigned char *frame)
{
    Capture *c = (Capture *)context;
    for (int k = half; k < BURST_FRAMES; k += 2) {
        if (c->taken[k])
            continue;
        memcpy(CaptureSlot(c, k), frame, c->frameSize);
        c->timing->frames[k].sentUs = sent;
        c->timing->frames[k].stampUs = stamp;
        // The probes keep frames that still show the half sent before them.
        c->timing->frames[k].send =
            c->shownSend == SEND_PROBE && sent < c->probesFromUs ? c->shownBeforeProbes
                                                                 : c->shownSend;
        c->taken[k] = c->early[k] = 1;
        return;
    }
}

// The slots KeepShownHalf filled, judged against the settled pictures; or
// emptied, when the pictures are taken again, or cannot tell the halves
// apart (every frame is then taken after the fixed wait).
static void JudgeEarlyFrames(Capture *c, int keep)
{
    for (int k = 0; k < BURST_FRAMES; k++) {
        if (!c->early[k])
            continue;
        c->early[k] = 0;
        if (keep && c->refs->distinct)
            c->good[k] = JudgeFrame(c, k);
        else
            c->taken[k] = 0;
    }
}

// The rig's probes go out from now on, after halves sent as `before`.
static void ProbesFollow(Capture *c, FrameSend before)
{
    c->shownSend = SEND_PROBE;
    c->shownBeforeProbes = before;
    c->probesFromUs = CameraNow();
}

// A measurement with nothing passed before it is the recording's first
// frames: each half's in the first slots of that half. Where one half
// brought more than the other, those past the first slot left empty are
// given up, so that the frames stand in the order they were taken: the
// measurement's, then the passes'.
static void KeepMeasuredFramesFirst(Capture *c)
{
    for (int k = 0; k < BURST_FRAMES; k++)
        if (c->good[k])
            return;
    int k = 0;
    while (k < BURST_FRAMES && c->taken[k])
        k++;
    for (; k < BURST_FRAMES; k++)
        if (c->early[k])
            c->early[k] = c->taken[k] = 0;
}

// 1. References, and the period from their stamps; 0 when there were too
// few stamps for one. The frames that showed a half wholly go to `shown`.
static int TakeReferences(Capture *c, int sure, const ShownHalfSink *shown, long long *jitterUs)
{
    int n = TakeHalfReferences(c->refs, c->rig, sure, c->frame, c->referenceStamps,
                               CAPTURE_REFERENCE_STAMPS, shown);
    return MeasurePeriod(c->referenceStamps, n, ShortestPeriodUs(), &c->periodUs, jitterUs);
}

// 1 and 2. The references, then, while the rig is not known, its probes.
// The probes trust the pictures, which the camera must yet be seen coming
// back to: a scene that drifts by itself differs from a second before
// too. That is seen at no cost in the first paced pass, whose frames
// alternate the halves at the camera's rate (comeBackPending, settled by
// HalvesFollowed); only where the probes could not measure the rig are
// the halves sent again and held first. Half 0's picture may have been
// taken on its change alone (provisional); when the camera does not come
// back to it, both are taken again, the first one late enough to be sure.
// `sure` asks for that from the start.
static void TakeReferencesAndRig(Capture *c, int sure)
{
    c->picturesOwn = 1;
    c->comeBackPending = 0;
    long long jitter = 0;
    int timed = 0;
    ShownHalfSink shown = {KeepShownHalf, c};
    for (; sure < 2; sure++) {
        // Pictures taken sure are the retake: once a recording.
        c->followRetaken |= sure;
        JudgeEarlyFrames(c, 0);
        c->shownSend = SEND_REFERENCE;
        timed = TakeReferences(c, sure, &shown, &jitter);
        memcpy(c->settledOver, c->taken, sizeof c->settledOver);
        if (!c->refs->distinct || c->rig->measured || !timed)
            break;
        ProbesFollow(c, SEND_REFERENCE);
        if (MeasureRig(c->rig, c->refs, c->periodUs, jitter, &shown)) {
            c->comeBackPending = 1;
            break;
        }
        // Sure pictures the camera does not come back to changed by
        // themselves, not by the halves; a provisional half 0 may have been
        // what the screen showed before, and is taken again.
        c->shownSend = SEND_COME_BACK;
        if (!HalvesComeBack(c->refs, c->frame, &shown)) {
            if (c->refs->provisional)
                continue;
            c->refs->distinct = 0;
            break;
        }
        ProbesFollow(c, SEND_COME_BACK);
        if (MeasureRig(c->rig, c->refs, c->periodUs, jitter, &shown) || !c->refs->provisional)
            break;
    }
    KeepMeasuredFramesFirst(c);
    JudgeEarlyFrames(c, 1);
    // The losses are counted at this recording's own period where it had
    // one; the passes aim at the rig's, kept from when it was measured.
    if (!timed)
        c->periodUs = c->rig->periodUs;
}

// Whether the camera came back to the pictures the first pass's frames
// were judged against: in those frames, or, where they do not show it
// (too few in a row right), with the halves sent again and held. Where it
// did not, nothing judged against them stands: the pictures are taken
// again, sure, once a recording (the first pass ran for a second or two on
// them, and the camera may have moved meanwhile, where the references
// before found a drifting scene at once), or else the halves cannot be told
// apart. 1 when they stand.
static int HalvesFollowed(Capture *c)
{
    c->comeBackPending = 0;
    int fresh[BURST_FRAMES];
    for (int k = 0; k < BURST_FRAMES; k++)
        fresh[k] = c->taken[k] && !c->settledOver[k];
    if (HalvesFollowedInSlots(c->refs, c->store, c->frameSize, fresh, BURST_FRAMES))
        return 1;
    if (HalvesComeBack(c->refs, c->frame, NULL))
        return 1;
    memset(c->taken, 0, sizeof c->taken);
    memset(c->good, 0, sizeof c->good);
    memset(c->early, 0, sizeof c->early);
    memset(c->linkLost, 0, sizeof c->linkLost);
    c->wrongAtFirst = 0;
    c->rig->measured = 0;
    // What those frames showed of the display's refreshes was read against
    // the same pictures.
    memset(c->refreshes, 0, sizeof *c->refreshes);
    memset(c->lattice, 0, sizeof *c->lattice);
    c->latticeMissed = 0;
    if (!c->followRetaken) {
        c->followRetaken = 1;
        TakeReferencesAndRig(c, 1);
    } else {
        c->refs->distinct = 0;
    }
    TurnToUnchecked(c);
    return 0;
}

// Where the halves cannot be checked, says so, and gives the frames taken
// after the fixed wait their own time (kUncheckedSlackPeriods), never past
// the longest bound a recording has.
static void TurnToUnchecked(Capture *c)
{
    if (c->refs->distinct || c->refs->starved || FramesGone() || FramesOutOfTime())
        return;
    long long wait = AtLeastPeriods(kBlindDelayPeriods, kBlindDelayLeastUs) +
                     AtLeastPeriods(kUncheckedSlackPeriods, 0);
    long long until = CameraNow() + BURST_FRAMES * wait;
    long long latest = c->timing->startUs + RECORDING_BOUND_MAX_S * 1000000LL;
    if (until > latest)
        until = latest;
    if (until > c->deadlineUs) {
        c->deadlineUs = until;
        FramesDeadline(until);
    }
    if (c->refs->scarce)
        printf("Most of the camera's frames are not arriving (a busy or faulty link?); the "
               "pattern halves cannot be checked, and frames are taken after a fixed wait, "
               "unchecked.\n");
    else
        printf("The camera cannot tell the two pattern halves apart (a lens cap, or looking "
               "elsewhere?); frames are taken after a fixed wait, unchecked.\n");
}

// Whether a pass's frames still fit the references, after `judged` of them
// were judged in the first pass with these references or a later one.
// Frames that passed against them showed only their half, whatever the
// references' age: they stay.
static int PicturesStillFit(const Capture *c, int judged, int first)
{
    int oneIn = first ? kOffPictureOneIn : kOffPictureOneInLater;
    return c->offPicture < kOffPictureLeast || c->offPicture * oneIn <= judged;
}

// The camera's picture moved or changed under the references: said, and
// taken anew once a recording (a camera that keeps moving gains nothing
// from more). They are taken as the first recording takes them, with the
// rig's probes, each picture proven by the change it brought and by the
// halves coming back to it; a picture taken on the rig's timing alone
// would trust the very screen and camera that just stopped bearing out.
static void TakeReferencesAnew(Capture *c)
{
    printf("The camera's picture moved or changed (the camera moved, or the light changed); "
           "the pictures of the two halves were taken again.\n");
    c->picturesRetaken = 1;
    c->rig->measured = 0;
    TakeReferencesAndRig(c, 0);
    TurnToUnchecked(c);
}

// What one paced pass brought, over the slots it took.
struct PassTally {
    int judged;   // frames that came
    int good;     // ... and showed only their half
    int wrong;    // ... or showed the other half while fitting the pictures
};

// Marks the slots whose frames showed only their half, and those whose
// frame the camera lost or damaged on the way; counts what came.
static PassTally TallyPass(Capture *c, const PacedPass *pass)
{
    PassTally t = {0, 0, 0};
    FramePlaceList got;
    PlaceDeliveries(c, c->periodUs, &got);
    for (int j = 0; j < pass->count; j++) {
        int k = pass->slots[j];
        if (pass->came[k]) {
            t.judged++;
            if (pass->passed[k] > 0) {
                c->good[k] = 1;
                t.good++;
            } else {
                // Frames that did not fit say nothing of the rig.
                t.wrong += !pass->offPicture[k];
            }
        } else if (pass->target[k] >= 0 && c->periodUs > 0 &&
                   !Delivered(&got, pass->target[k])) {
            c->linkLost[k] = 1;
            c->lostAt[k] = pass->target[k];
        }
    }
    return t;
}

// Whether the first pass on these pictures doubts the rig's leads: frames
// that fit the pictures showed the other half, or kept showing it until
// the pass stopped (RunPacedPass); or, where the pictures are
// this recording's own, measured with the rig seconds before, frames did
// not fit them, which are likelier halves blended by rows, sent on leads a
// display that stalled meanwhile made wrong, than a camera that moved
// since. The rig is then measured again at once, once a recording, rather
// than leaving every frame to the retakes with the half held.
static int RigDoubted(const Capture *c, int fit, int wrong, int stale)
{
    if (c->rigMeasuredAgain)
        return 0;
    return fit ? wrong > kStaleRigWrong || stale : c->picturesOwn;
}

// 3. Paced passes: the first over every slot, each later one over the
// slots whose frame the camera lost or damaged, or showed the wrong half,
// for as long as a pass brings good frames. After the first pass on a set
// of pictures, a rig in doubt is measured again and the pass run again;
// pictures its frames do not fit (and that measuring again did not make
// them fit) are taken anew, once a recording, and the pass run again.
static void PacedPasses(Capture *c)
{
    PacedPass pass;
    memset(&pass, 0, sizeof pass);
    int first = 1;   // the next pass is the first on the pictures and rig in force
    for (int p = 0; p < kPacedPasses && !FramesGone() && !FramesOutOfTime(); p++) {
        if (!c->refs->distinct || !c->rig->measured)
            break;
        pass.count = 0;
        for (int k = 0; k < BURST_FRAMES; k++)
            if (!c->good[k])
                pass.slots[pass.count++] = k;
        if (pass.count == 0)
            break;
        c->offPicture = 0;
        RunPacedPass(&pass, c);
        PassTally t = TallyPass(c, &pass);
        // The first pass on pictures this recording took tells whether the
        // camera comes back to them; frames judged against pictures it does
        // not come back to do not stand.
        if (c->comeBackPending && !HalvesFollowed(c)) {
            first = 1;
            continue;
        }
        int fit = PicturesStillFit(c, t.judged, first);
        // Leads that held a period apart and stopped holding: the display's
        // refresh drifted across one end of their window, and which end
        // the frames cannot tell (each shows the other half either way).
        // A period further apart, aimed where they were, leaves room past
        // either end (a refresh, where the camera's period is longer than
        // two refreshes less the window). Frames of such a pass that did not
        // fit the pictures are likelier the blends of that crossing than a
        // camera that moved: the next pass tells. Leads that never held (a
        // first pass that went wrong at once) are doubted instead, below.
        if (pass.stale && PacedApart(c->rig) == 1 && c->rig->keep && !c->rig->disturbed &&
            (t.good >= kHeldGood || !c->picturesOwn)) {
            WidenLeads(c->rig);
            first = 1;
            continue;
        }
        if (first && RigDoubted(c, fit, t.wrong, pass.stale)) {
            c->rigMeasuredAgain = 1;
            if (MeasureRigAgain(c->rig, c->refs) || fit)
                continue;
        }
        if (!fit && !c->picturesRetaken) {
            TakeReferencesAnew(c);
            first = 1;
            continue;
        }
        if (first)
            c->wrongAtFirst += t.wrong;
        first = 0;
        if (t.good == 0)
            break;
    }
}

// One half held on screen until the camera shows it wholly. 1 when it
// did; 0 when the frames that came never showed it alone (the last one
// stays in the slot); -1 when the camera gave none.
static int SettledHalf(Capture *c, int k)
{
    // The frame's sending time and the wait for its lead count from a
    // sending of its own.
    long long sent = ShowHalf(k % 2);
    c->timing->frames[k].sentUs = sent;
    c->timing->frames[k].send = c->refs->distinct ? SEND_HELD : SEND_UNCHECKED;
    long long earliest = c->refs->distinct
                             ? (c->rig->measured ? sent + c->rig->newLeadUs : sent + 1)
                             : sent + AtLeastPeriods(kBlindDelayPeriods, kBlindDelayLeastUs);
    long long bound = AtLeastPeriods(kHalfBoundPeriods, kHalfBoundLeastUs);
    int got = 0;
    while (CameraNow() - sent < bound) {
        long long stamp = NextFrame(-1, c->frame);
        if (stamp < 0)
            break;
        if (stamp < earliest)
            continue;
        memcpy(CaptureSlot(c, k), c->frame, c->frameSize);
        got = 1;
        c->taken[k] = 1;
        c->timing->frames[k].stampUs = stamp;
        if (JudgeFrame(c, k))
            return 1;
    }
    return got || c->taken[k] ? 0 : -1;
}

// 4. Retakes with the half held: for the frames the paced passes did not
// get right, and for every frame of a rig whose timing is not known. A
// camera that gives no frame at all leaves nothing more to wait for.
static void RetakeWithHalfHeld(Capture *c)
{
    for (int k = 0; k < BURST_FRAMES; k++) {
        if (c->good[k])
            continue;
        if (FramesGone() || FramesOutOfTime())
            break;
        int r = SettledHalf(c, k);
        c->good[k] = r > 0;
        if (r < 0)
            break;
    }
}

// The rig as this recording leaves it for the next, for the timing file.
static void NoteRig(Capture *c)
{
    BurstRig *r = &c->timing->rig;
    memset(r, 0, sizeof *r);
    r->periodUs = c->rig->periodUs > 0 ? c->rig->periodUs : c->periodUs;
    r->leads = c->rig->measured;
    r->newLeadUs = c->rig->newLeadUs;
    r->oldLeadUs = c->rig->oldLeadUs;
    r->refreshes = FeedInUse()->displayHz > 0 && c->lattice->known;
    r->refreshPeriodUs = c->lattice->periodUs;
    if (r->refreshes)
        r->refreshUs = RefreshAtOrAfter(c->lattice, (double)c->timing->startUs);
}

// 5. Counts for the result and the timing file; the bound and the stamp
// log end here. 1 when every slot holds a frame (checked or not).
static int FinishCapture(Capture *c, BurstResult *result)
{
    for (int k = 0; k < BURST_FRAMES; k++) {
        result->got += c->taken[k];
        result->failed += c->taken[k] && c->timing->frames[k].check == FRAME_FAILED;
    }
    result->outOfTime = FramesOutOfTime();
    FramesDeadline(0);
    FramePlaceList all;
    PlaceDeliveries(c, c->periodUs, &all);
    FramesLogStamps(NULL, 0);
    result->lost = CountSkippedAndLost(c, &all);
    // A slot counts as taken again for a loss only where the count over
    // every stamp finds its place empty too. A pass decides on the stamps it
    // has; a host that was stopped takes the frames queued meanwhile in one
    // burst, stamped on arrival, and the stamps that follow can show that
    // the place a pass took for empty was filled after all: that slot was
    // taken again for the stall, and no frame was lost.
    for (int k = 0; k < BURST_FRAMES; k++)
        result->retaken += c->linkLost[k] && !Delivered(&all, c->lostAt[k]);
    // Pictures the camera was never seen coming back to (the recording
    // ended before a pass) are not kept for the next one to trust.
    if (c->comeBackPending)
        c->rig->measured = 0;
    if (c->refs->distinct && (c->wrongAtFirst > kStaleRigWrong || !c->rig->keep ||
                              (c->rig->disturbed && c->wrongAtFirst > 0)))
        c->rig->measured = 0;
    NoteRig(c);
    // Every recording's first sending, half 0, is a change.
    TakeDownHalf(0);
    return result->got == BURST_FRAMES;
}

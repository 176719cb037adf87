/*
 * Turns a spec string of options and `time=value` key frames into a lazily created track, then
 * plays it back one frame at a time. The order is parse (or addKeyFrame calls) and then start,
 * which needs at least two key frames; after that comes advance with each frame's time step.
 * advance uses the track without checking for one, so it only runs on a started value. Each step
 * runs handleEnd and then handleStart, and only calls interpolate when neither has already settled
 * `value_`. setImmediate ends playback, and it keeps the track and its storage for the next
 * animation.
 */
#include "script/interpolated_value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <list>
#include <utility>

#include "core/log.h"
#include "core/string_utils.h"
#include "core/warned_once.h"

namespace {

constexpr long double kPi = 3.1415927L;

// An unknown word gives the default, and parse and its look-ahead test the result as a truth
// value, so that default means "not an easing word".
uint8_t EasingWord(const std::string& token) {
    if (token == "cosine") return kEasingCosine;
    if (token == "accelerate") return kEasingAccelerate;
    if (token == "decelerate") return kEasingDecelerate;
    return kEasingDefault;
}

// Both numbers must read, so "1=" fails, while text after the second number ("1=2x") is not
// checked.
bool ReadKeyFrame(const std::string& token, float& time, float& value) {
    return std::sscanf(token.c_str(), "%f=%f", &time, &value) == 2;
}

// set_x('abc') reads as 0 with no word, and a word in the wrong place goes unused.
void WarnOfUnknownToken(const std::string& spec, const std::string& token) {
    static WarnedOnce warned;
    // Empty tokens are passed over without a word.
    if (!token.empty() && warned.firstAtScriptLine(token))
        VELK_WARNING("Interpolated value \"%s\": \"%s\" is neither a key frame (time=value) nor an option before "
                     "the first key frame (loop, ping, cosine, accelerate, decelerate): it is ignored",
                     spec.c_str(), token.c_str());
}

// With u = 0.5, cosine gives 0.5, accelerate gives 0.25 and decelerate gives 0.75, and every curve
// maps 0 to 0 and 1 to 1.
long double Ease(uint8_t easing, long double u) {
    switch (easing) {
        case kEasingCosine: return 0.5L - 0.5L * std::cos(u * kPi);
        case kEasingAccelerate: return u * u;
        case kEasingDecelerate: return 1 - (1 - u) * (1 - u);
        default: return u;
    }
}

}  // namespace

void InterpolatedValue::setImmediate(float v) {
    value_ = v;
    finished_ = true;
    if (!track_) return;
    // The track stays for the next animation, with its key frames' room.
    std::vector<KeyFrame> room = std::move(track_->keyFrames);
    // Every other track field returns to its default, and the vector keeps its capacity.
    room.clear();
    *track_ = Track{};
    track_->keyFrames = std::move(room);
}

InterpolatedValue::Track& InterpolatedValue::track() {
    if (!track_) track_ = std::make_unique<Track>();
    return *track_;
}

const std::vector<KeyFrame>& InterpolatedValue::keyFrames() const {
    // With no track there is still an empty list to return by reference, and nothing is allocated.
    static const std::vector<KeyFrame> kNone;
    return track_ ? track_->keyFrames : kNone;
}

void InterpolatedValue::parse(const std::string& spec) {
    setImmediate(0);
    Track& t = track();
    std::list<std::string> tokens;
    SplitToList(spec, " ", tokens);
    float previousTime = 0;
    bool keyFrameRead = false;
    for (auto token = tokens.begin(); token != tokens.end(); ++token) {
        // Options count only before the first key frame; after it, a word like "loop" fails
        // ReadKeyFrame and is warned of.
        if (!keyFrameRead) {
            if (*token == "loop") { t.loop = true; continue; }
            if (*token == "ping") { t.ping = true; continue; }
            if (const uint8_t easing = EasingWord(*token)) { t.easing = easing; continue; }
        }
        float time = 0, value = 0;
        if (!ReadKeyFrame(*token, time, value)) {
            WarnOfUnknownToken(spec, *token);
            continue;
        }
        keyFrameRead = true;
        // `%f` reads "+2" as 2, so in "0=0 1=5 +2=10" the third frame lands at 1 + 2 = 3.
        if (token->front() == '+') time += previousTime;
        uint8_t easing = kEasingDefault;
        // An easing word right after a key frame belongs to that frame, so it shapes the segment
        // that starts there.
        if (const auto next = std::next(token); next != tokens.end() && (easing = EasingWord(*next))) token = next;
        // A non-finite frame is dropped and does not move the base that a later "+" counts from.
        if (addKeyFrame(time, value, easing)) previousTime = time;
    }
    start();
}

bool InterpolatedValue::addKeyFrame(float time, float value, uint8_t easing) {
    if (!std::isfinite(time) || !std::isfinite(value)) return false;
    std::vector<KeyFrame>& frames = track().keyFrames;
    // upper_bound puts a frame after any frames of equal time, so frames that share a time keep
    // their input order.
    const auto later = std::upper_bound(frames.begin(), frames.end(), time,
                                        [](float t, const KeyFrame& frame) { return t < frame.time; });
    frames.insert(later, KeyFrame{time, value, easing});
    return true;
}

void InterpolatedValue::start() {
    if (!track_ || track_->keyFrames.size() < 2) return;
    finished_ = false;
    track_->time = 0;
    track_->segment = -1;
    track_->forward = true;
    value_ = track_->keyFrames.front().value;
}

void InterpolatedValue::advance(float dt) {
    if (!std::isfinite(dt)) return;
    // Under ping the time runs backwards after the end is reached.
    track_->time += track_->forward ? dt : -dt;
    if (handleEnd() && handleStart()) interpolate();
}

bool InterpolatedValue::handleEnd() {
    Track& t = *track_;
    const KeyFrame& last = t.keyFrames.back();
    if (last.time > t.time) return true;
    value_ = last.value;
    if (t.ping) {
        t.forward = false;
        // At the end the last value is held for this step, and later steps move back toward the
        // start.
        return false;
    }
    // Without a positive period there is nothing to repeat: hold the last value.
    if (!t.loop || last.time <= 0) {
        finished_ = true;
        return false;
    }
    // With the last frame at 3, a time of 3.5 wraps to 0.5.
    t.time = std::fmod(t.time, last.time);
    return true;
}

bool InterpolatedValue::handleStart() {
    Track& t = *track_;
    const KeyFrame& first = t.keyFrames.front();
    // Until the time passes the first frame, the first value is held; without ping, playback goes
    // on and nothing is interpolated.
    if (first.time < t.time) return true;
    value_ = first.value;
    if (!t.ping) return false;
    if (t.loop) {
        t.forward = true;
        return true;
    }
    if (!t.forward) {
        finished_ = true;
        return false;
    }
    return true;
}

int InterpolatedValue::findSegment() const {
    const Track& t = *track_;
    const std::vector<KeyFrame>& frames = t.keyFrames;
    const int last = static_cast<int>(frames.size()) - 1;
    // The segment found last step is reused while the time still lies inside it.
    if (t.segment >= 0 && t.segment < last && frames[t.segment].time <= t.time && t.time <= frames[t.segment + 1].time)
        return t.segment;
    // The first segment whose end is not before the playback position.
    const auto end = std::lower_bound(frames.begin() + 1, frames.end(), t.time,
                                      [](const KeyFrame& frame, float time) { return frame.time < time; });
    // Times 0, 1 and 3 at a time of 2 give lower_bound index 2, so segment 1; a time past the end
    // is capped to the last segment.
    return std::min(static_cast<int>(end - frames.begin()), last) - 1;
}

void InterpolatedValue::interpolate() {
    Track& t = *track_;
    t.segment = findSegment();
    const KeyFrame& a = t.keyFrames[t.segment];
    const KeyFrame& b = t.keyFrames[t.segment + 1];
    const long double span = static_cast<long double>(b.time) - a.time;
    // A segment of no length has already arrived at its later key frame.
    if (span <= 0) {
        value_ = b.value;
        return;
    }
    const long double u = std::clamp((t.time - static_cast<long double>(a.time)) / span, 0.0L, 1.0L);
    // A frame's own easing wins over the track's.
    const uint8_t easing = a.easing == kEasingDefault ? t.easing : a.easing;
    // With a = (1, 5) and b = (3, 10) at time 2, u is 0.5: linear gives 7.5 and accelerate gives
    // 6.25.
    value_ = static_cast<float>(a.value + Ease(easing, u) * (static_cast<long double>(b.value) - a.value));
}

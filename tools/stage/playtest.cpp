// playtest.cpp: pellmoor-stage playtest: plays a stage many times through the game's own
// movement, enemies, rules and camera, steered along the source's route by a simulated person
// (late, in whole taps, a little off), and reports the win rate, where the runs failed, the
// longest camera jam and when the goal first comes into view.
#include "stage_tool.h"

#include <graphics/graphics.h>
#include <scripted.h>
#include <shell/shell.h>
#include <simulation/simulation.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// The person: what they see is 7 frames (200 ms) old; a key, once pressed, stays down for a
// whole tap of at least 2 frames; after a decision the next waits until its effect is seen.
constexpr int kReactionFrames = 7;
constexpr int kMinTapFrames = 2;
constexpr double kTurnStepDegrees = 3.0;   // the game's turn, per frame
constexpr double kWalkWhileTurning = 50;   // degrees: beyond this the person turns on the spot
constexpr double kReachRadius = 0.3;       // world units: a route point counts as reached
constexpr double kStuckDistance = 0.3;     // world units moved at most in kStuckFrames: stuck
constexpr int kStuckFrames = 100;          // 3 s
constexpr double kJamDistance = 0.5;       // the eye this near the head point is a jam
constexpr int kBlockedFrames = 10;         // walking this long, as seen, without moving: blocked
constexpr double kBlockedDistance = 0.05;  // world units
constexpr int kRetryFrames = 30;           // between the jumps of a blocked person
constexpr double kPi64 = 3.14159265358979;

enum Key : uint8_t { KeyUp = 1, KeyLeft = 2, KeyRight = 4, KeyJump = 8 };

enum Outcome { Won, Fell, Caught, Stuck, TimedOut };
const char* const kOutcomeNames[] = {"won", "fell", "caught", "stuck", "time-out"};

struct Options {
    std::string routePath;
    int runs = 100;
    uint32_t seed = 1;
    double errors = 1.0;  // 1: up to 5 degrees and 3 frames; 2: doubled
    int seconds = 90;
    std::string mapPath, keysPath, tracePath;
    bool quiet = false;
};

struct Seen {
    double x, y, z, vx, vz, heading;
};

// One run's result, and the figures the camera gave.
struct RunResult {
    Outcome outcome = TimedOut;
    double x = 0, z = 0;  // where it failed (world units): the last standing point for a fall
    int enemy = 0;        // the catching enemy, 1 for the first enemy placement
    int frames = 0;
    int longestJam = 0;
    double jamX = 0, jamZ = 0;
    int goalSeen = -1;          // the first frame with the goal (or beacon) in view, -1 for never
    std::vector<uint8_t> keys;  // by frame, from frame 1
};

// The route in world units, from the player's start.
struct Route {
    double startX = 0, startZ = 0;
    std::vector<RoutePoint> points;
    bool hasBeacon = false;
    D3DXVECTOR3 beacon;
};

double Wrap180(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees > 180)
        degrees -= 360;
    if (degrees < -180)
        degrees += 360;
    return degrees;
}

// The simulated person of one run: its own random source (the game's stays for the enemies).
struct Person {
    std::mt19937 random;
    double headingError;  // degrees, the largest error of one decision
    int jumpError;        // frames
    size_t target = 0;    // the route point walked to
    int tapLeft = 0;      // frames the current turn tap still holds
    uint8_t turnKey = 0;
    int nextDecision = 1;  // the first frame a new steering decision may be taken
    int jumpOffset = 0;    // the timing error of the coming jump, frames (+ late)
    bool jumpDrawn = false;
    int jumpHeld = 0;
    int nextRetry = 0;  // the first frame a blocked person may jump again
    bool walking = true;

    double Uniform(double limit)
    {
        return std::uniform_real_distribution<double>(-limit, limit)(random);
    }

    // Whether the point, judged `ahead` frames on from what was seen, has reached route point i:
    // near it, or past the line across the route through it.
    bool Reached(const Route& route, size_t i, const Seen& s, double ahead) const
    {
        const double px = s.x + s.vx * ahead, pz = s.z + s.vz * ahead;
        const RoutePoint& p = route.points[i];
        const double dx = p.x - px, dz = p.z - pz;
        if (dx * dx + dz * dz < kReachRadius * kReachRadius)
            return true;
        const double qx = i == 0 ? route.startX : route.points[i - 1].x;
        const double qz = i == 0 ? route.startZ : route.points[i - 1].z;
        const double ax = p.x - qx, az = p.z - qz;
        return ax * (px - p.x) + az * (pz - p.z) > 0;
    }

    // The keys of this frame, from what was seen kReactionFrames ago (s; before: kBlockedFrames
    // earlier still) and the keys pressed so far.
    uint8_t Decide(const Route& route, int frame, const Seen& s, const Seen& before,
                   const std::vector<uint8_t>& pressed)
    {
        // The heading now, as the person knows it: the one seen, turned by their own keys since.
        double heading = s.heading * 180.0 / kPi64;
        for (int f = std::max(1, frame - kReactionFrames); f < frame; ++f) {
            const uint8_t k = pressed[size_t(f - 1)];
            if (k & KeyLeft)
                heading -= kTurnStepDegrees;
            if (k & KeyRight)
                heading += kTurnStepDegrees;
        }

        // Route points passed (judged where the hero is now) are left behind; the jump of a jump
        // point is pressed when the person judges the hero there, off by the jump's timing error.
        uint8_t keys = 0;
        while (target < route.points.size()) {
            const RoutePoint& p = route.points[target];
            if (p.jump) {
                if (!jumpDrawn) {
                    jumpOffset = int(std::lround(Uniform(jumpError + 0.499)));
                    jumpDrawn = true;
                }
                if (!Reached(route, target, s, kReactionFrames - jumpOffset))
                    break;
                jumpHeld = kMinTapFrames + 1;
                jumpDrawn = false;
                ++target;
                continue;
            }
            // The last point is the goal: walked to until the game says it is reached.
            if (target + 1 == route.points.size() || !Reached(route, target, s, kReactionFrames))
                break;
            ++target;
            nextDecision = frame;  // a new leg: look again at once
        }
        // Walking into something for kBlockedFrames, as seen, a person jumps (a ledge missed
        // at the first try is tried again).
        if (walking && frame >= nextRetry && frame > kReactionFrames + kBlockedFrames) {
            bool pushing = true;
            for (int f = frame - kReactionFrames - kBlockedFrames; f < frame - kReactionFrames; ++f)
                pushing = pushing && (pressed[size_t(f - 1)] & KeyUp);
            const double dx = s.x - before.x, dz = s.z - before.z;
            if (pushing && dx * dx + dz * dz < kBlockedDistance * kBlockedDistance) {
                jumpHeld = kMinTapFrames + 1;
                nextRetry = frame + kRetryFrames;
            }
        }
        if (jumpHeld > 0) {
            keys |= KeyJump;
            --jumpHeld;
        }
        if (target >= route.points.size()) {
            walking = false;
            return keys;
        }

        if (tapLeft > 0) {
            --tapLeft;
            keys |= turnKey;
        } else if (frame >= nextDecision) {
            // A jump point marks the take-off on the way to the point after it: steer for that one.
            const size_t aim = route.points[target].jump && target + 1 < route.points.size() ? target + 1 : target;
            const RoutePoint& p = route.points[aim];
            const double px = s.x + s.vx * kReactionFrames, pz = s.z + s.vz * kReactionFrames;
            const double bearing = std::atan2(p.x - px, p.z - pz) * 180.0 / kPi64 + Uniform(headingError);
            const double turn = Wrap180(bearing - heading);
            int taps = int(std::lround(std::fabs(turn) / kTurnStepDegrees));
            walking = std::fabs(turn) < kWalkWhileTurning;
            if (std::fabs(turn) > kTurnStepDegrees && taps > 0) {
                taps = std::max(taps, kMinTapFrames);
                turnKey = turn < 0 ? KeyLeft : KeyRight;
                keys |= turnKey;
                tapLeft = taps - 1;
                nextDecision = frame + taps + kReactionFrames;
            } else {
                walking = true;
                nextDecision = frame + kReactionFrames;
            }
        }
        if (walking)
            keys |= KeyUp;
        return keys;
    }
};

Seen SeeActor(const Actor& a)
{
    return Seen{a.pos.x, a.pos.y, a.pos.z, a.vel.x, a.vel.z, a.heading};
}

// Whether the point is in the view the camera state gives: within the far plane's reach and
// the field of view, with no block face between the eye and the point.
bool InView(const D3DXVECTOR3& point)
{
    D3DXVECTOR3 direction(0.0f, 0.0f, 1.0f);
    RotateVector(&direction, 0.0f, cameraPitch, cameraYaw);
    D3DXVECTOR3 lookAt = cameraEye + direction;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &cameraEye, &lookAt, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, kAspect, kNearPlane, kFarPlane);
    // Row vectors: the point times view times projection.
    const double p[4] = {point.x, point.y, point.z, 1.0};
    double v[4], c[4];
    for (int j = 0; j < 4; ++j)
        v[j] = p[0] * view.m[0][j] + p[1] * view.m[1][j] + p[2] * view.m[2][j] + p[3] * view.m[3][j];
    for (int j = 0; j < 4; ++j)
        c[j] = v[0] * projection.m[0][j] + v[1] * projection.m[1][j] + v[2] * projection.m[2][j] +
               v[3] * projection.m[3][j];
    if (!(c[3] > 0))
        return false;
    if (std::fabs(c[0]) > c[3] || std::fabs(c[1]) > c[3] || c[2] < 0 || c[2] > c[3])
        return false;
    D3DXVECTOR3 crossing;
    return FindSegmentHit(cameraEye, point, &crossing) != 1;
}

// The camera's figures after this frame's camera steps.
void MeasureCamera(const Route& route, int frame, int* jam, RunResult* result)
{
    const Actor& player = actors[playerIndex];
    const double dx = double(cameraEye.x) - player.pos.x;
    const double dy = double(cameraEye.y) - (double(player.pos.y) + kCameraHeadHeight);
    const double dz = double(cameraEye.z) - player.pos.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < kJamDistance) {
        if (++*jam > result->longestJam) {
            result->longestJam = *jam;
            result->jamX = player.pos.x;
            result->jamZ = player.pos.z;
        }
    } else {
        *jam = 0;
    }
    if (result->goalSeen < 0 && (InView(goalPosition) || (route.hasBeacon && InView(route.beacon))))
        result->goalSeen = frame;
}

int EnemyNumber(int slot)
{
    int number = 0;
    for (int i = 0; i <= slot; ++i) {
        if (actors[i].kind == KindEnemy)
            ++number;
    }
    return number;
}

// One run: the stage's actors spawned afresh, the enemies' random source at `seed`. Frame 0 is
// the frame of the stage load (its camera steps included); the keys act from frame 1.
RunResult PlayOnce(const Route& route, uint32_t seed, std::mt19937::result_type personSeed, const Options& options,
                   FILE* trace)
{
    RunResult result;
    std::memset(lastOutsideFace, 0, sizeof lastOutsideFace);
    std::memset(keyState, 0, sizeof keyState);
    std::memset(prevKeyState, 0, sizeof prevKeyState);
    cameraTilt = 0.0f;
    SpawnStageActors();
    gameState = StatePlaying;
    randomState = seed;
    PlaceCameraBehindPlayer();
    UpdateFollowCamera();
    ResolveCameraObstruction();

    Person person;
    person.random.seed(personSeed);
    person.headingError = 5.0 * options.errors;
    person.jumpError = int(std::lround(3.0 * options.errors));
    std::vector<Seen> seen{SeeActor(actors[playerIndex])};
    int jam = 0;
    MeasureCamera(route, 0, &jam, &result);
    double standX = actors[playerIndex].pos.x, standZ = actors[playerIndex].pos.z;
    const int limit = options.seconds * 1000 / int(kFrameInterval);

    for (int frame = 1;; ++frame) {
        result.frames = frame;
        if (frame > limit) {
            result.outcome = TimedOut;
            break;
        }
        const Seen& old = seen[size_t(std::max(0, frame - kReactionFrames))];
        const Seen& older = seen[size_t(std::max(0, frame - kReactionFrames - kBlockedFrames))];
        const uint8_t keys = person.Decide(route, frame, old, older, result.keys);
        result.keys.push_back(keys);
        std::memcpy(prevKeyState, keyState, sizeof keyState);
        keyState[VK_UP] = (keys & KeyUp) ? 0x80 : 0;
        keyState[VK_LEFT] = (keys & KeyLeft) ? 0x80 : 0;
        keyState[VK_RIGHT] = (keys & KeyRight) ? 0x80 : 0;
        keyState[VK_SHIFT] = (keys & KeyJump) ? 0x80 : 0;

        // The playing step as the game runs it, then the camera steps of the frame's drawing.
        const D3DXVECTOR3 before = actors[playerIndex].pos;
        CheckWinAndLoss();
        if (gameState == StateStageClear) {
            result.outcome = Won;
            result.x = before.x;
            result.z = before.z;
            break;
        }
        if (gameState == StateTitle) {
            if (before.y < 0.0f) {
                result.outcome = Fell;
                result.x = standX;
                result.z = standZ;
            } else {
                // The nearest enemy is the one that caught.
                result.outcome = Caught;
                double nearest = 1e300;
                for (int i = 0; i < kMaxActors; ++i) {
                    if (actors[i].kind != KindEnemy)
                        continue;
                    const double dx = double(actors[i].pos.x) - before.x, dz = double(actors[i].pos.z) - before.z;
                    if (dx * dx + dz * dz < nearest) {
                        nearest = dx * dx + dz * dz;
                        result.enemy = EnemyNumber(i);
                    }
                }
                result.x = before.x;
                result.z = before.z;
            }
            break;
        }
        SetPlayerCommands();
        UpdateEnemies();
        MoveActors();
        UpdateFollowCamera();
        ResolveCameraObstruction();

        const Actor& player = actors[playerIndex];
        seen.push_back(SeeActor(player));
        MeasureCamera(route, frame, &jam, &result);
        if (IsPointInBlock(player.pos.x, player.pos.y - 0.05f, player.pos.z) != 0) {
            standX = player.pos.x;
            standZ = player.pos.z;
        }
        if (trace) {
            std::fprintf(trace,
                         "frame %d keys %s%s%s%s pos %.4f %.4f %.4f heading %.4f eye %.4f %.4f %.4f look %.5f %.5f\n",
                         frame, keys & KeyUp ? "U" : "-", keys & KeyLeft ? "L" : "-", keys & KeyRight ? "R" : "-",
                         keys & KeyJump ? "J" : "-", player.pos.x, player.pos.y, player.pos.z, player.heading,
                         cameraEye.x, cameraEye.y, cameraEye.z, cameraYaw, cameraPitch);
        }
        if (frame > kStuckFrames) {
            const Seen& then = seen[size_t(frame - kStuckFrames)];
            const double dx = player.pos.x - then.x, dz = player.pos.z - then.z;
            if (dx * dx + dz * dz < kStuckDistance * kStuckDistance) {
                result.outcome = Stuck;
                result.x = player.pos.x;
                result.z = player.pos.z;
                break;
            }
        }
    }
    return result;
}

// The keys of one run as a pellmoor-shot key script: Enter in frame 2 loads the stage, so
// run frame n is the script's frame n + 2.
bool WriteKeyScript(const std::string& path, const RunResult& run, const std::string& stageName, uint32_t seed)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::fprintf(stderr, "pellmoor-stage: %s: cannot be written\n", path.c_str());
        return false;
    }
    std::fprintf(file,
                 "# %s: keys played by pellmoor-stage playtest (run with the seed %u in a folder whose\n"
                 "# data/map/stage1 files are this stage's).\n2 RETURN  # leave the title: the stage loads\n",
                 stageName.c_str(), seed);
    static const char* const kNames[] = {"UP", "LEFT", "RIGHT", "SHIFT"};
    size_t i = 0;
    const size_t count = run.outcome == Won ? run.keys.size() - 1 : run.keys.size();
    while (i < count) {
        size_t j = i;
        while (j + 1 < count && run.keys[j + 1] == run.keys[i])
            ++j;
        if (run.keys[i] != 0) {
            if (j > i)
                std::fprintf(file, "%zu-%zu", i + 3, j + 3);
            else
                std::fprintf(file, "%zu", i + 3);
            for (int k = 0; k < 4; ++k) {
                if (run.keys[i] & (1 << k))
                    std::fprintf(file, " %s", kNames[k]);
            }
            std::fputc('\n', file);
        }
        i = j + 1;
    }
    if (run.outcome == Won)
        std::fprintf(file, "# The goal is reached in frame %zu.\n", run.keys.size() + 2);
    return std::fclose(file) == 0;
}

// The map with the route over it and a mark for each failed run, by kind.
bool WritePlaytestMap(const std::string& path, const Route& route, const std::vector<RunResult>& results)
{
    std::vector<double> points;
    for (const RoutePoint& p : route.points) {
        points.push_back(p.x);
        points.push_back(p.z);
    }
    Image map;
    MapView view;
    DrawStageMap(points, &map, &view);
    // A strip below for the key to the marks.
    Image image = MakeImage(map.width, map.height + 26, FromHex(0x182028));
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x)
            PixelAt(image, x, y) = PixelAt(map, x, y);
    }
    const Colour routeColour = FromHex(0xffffff, 0.85f);
    for (size_t i = 0; i + 1 < route.points.size(); ++i) {
        FillCapsule(image, view.X(route.points[i].x), view.Y(route.points[i].z), view.X(route.points[i + 1].x),
                    view.Y(route.points[i + 1].z), 1.2, routeColour);
    }
    for (const RoutePoint& p : route.points) {
        if (p.jump) {
            FillEllipse(image, view.X(p.x), view.Y(p.z), 5, 5, FromHex(0x101020));
            FillEllipse(image, view.X(p.x), view.Y(p.z), 3.5, 3.5, FromHex(0x60ff60));
        } else {
            FillEllipse(image, view.X(p.x), view.Y(p.z), 2.5, 2.5, routeColour);
        }
    }
    // Fell: an orange cross; caught: a red ring; stuck: a violet square; time-out: a grey dot.
    const Colour kMarks[] = {FromHex(0), FromHex(0xff8c1a), FromHex(0xff2020), FromHex(0xc060ff), FromHex(0xb0b0b0)};
    auto mark = [&](int kind, double x, double y) {
        const Colour c = kMarks[kind];
        switch (kind) {
        case Fell:
            FillCapsule(image, x - 4, y - 4, x + 4, y + 4, 1.6, c);
            FillCapsule(image, x - 4, y + 4, x + 4, y - 4, 1.6, c);
            break;
        case Caught:
            for (int k = 0; k < 16; ++k) {
                const double a0 = 2 * kPi64 * k / 16, a1 = 2 * kPi64 * (k + 1) / 16;
                FillCapsule(image, x + 5 * std::cos(a0), y + 5 * std::sin(a0), x + 5 * std::cos(a1),
                            y + 5 * std::sin(a1), 1.3, c);
            }
            break;
        case Stuck:
            FillRect(image, x - 4, y - 4, x + 4, y + 4, c);
            break;
        default:
            FillEllipse(image, x, y, 3.5, 3.5, c);
            break;
        }
    };
    for (const RunResult& r : results) {
        if (r.outcome != Won)
            mark(r.outcome, view.X(r.x), view.Y(r.z));
    }
    const int top = map.height + 4;
    const char* const labels[] = {"", "fell", "caught", "stuck", "time-out"};
    int x = 12;
    for (int kind = Fell; kind <= TimedOut; ++kind) {
        mark(kind, x + 5, top + 9);
        DrawMapLabel(image, labels[kind], x + 14, top + 1);
        x += 90;
    }
    return SaveMapPicture(image, path);
}

int PlaytestUsage(const std::string& problem)
{
    std::fprintf(stderr,
                 "pellmoor-stage: %s\n"
                 "usage: pellmoor-stage playtest BD1 PD1 --route SOURCE [--runs N] [--seed N] [--errors F]\n"
                 "                [--seconds S] [--map OUT.png] [--keys OUT.keys] [--trace FILE] [--quiet]\n",
                 problem.c_str());
    return 1;
}

}  // namespace

int RunPlaytest(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return PlaytestUsage("playtest takes BD1 PD1 and options");
    Options options;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        long long number = 0;
        double real = 0;
        if (a == "--quiet") {
            options.quiet = true;
        } else if (!hasValue) {
            return PlaytestUsage(a + " needs a value");
        } else if (a == "--route") {
            options.routePath = args[++i];
        } else if (a == "--runs") {
            if (!ParseInt(args[++i], 1, 100000, &number))
                return PlaytestUsage("--runs takes 1 to 100000");
            options.runs = int(number);
        } else if (a == "--seed") {
            if (!ParseInt(args[++i], 0, 4294967295LL, &number))
                return PlaytestUsage("--seed takes 0 to 4294967295");
            options.seed = uint32_t(number);
        } else if (a == "--errors") {
            if (!ParseDouble(args[++i], &real) || !(real >= 0 && real <= 10))
                return PlaytestUsage("--errors takes a factor 0 to 10 (1: up to 5 degrees and 3 frames)");
            options.errors = real;
        } else if (a == "--seconds") {
            if (!ParseInt(args[++i], 1, 3600, &number))
                return PlaytestUsage("--seconds takes 1 to 3600");
            options.seconds = int(number);
        } else if (a == "--map") {
            options.mapPath = args[++i];
        } else if (a == "--keys") {
            options.keysPath = args[++i];
        } else if (a == "--trace") {
            options.tracePath = args[++i];
        } else {
            return PlaytestUsage("unknown option \"" + a + "\"");
        }
    }
    if (options.routePath.empty())
        return PlaytestUsage("playtest needs --route SOURCE, the stage source with the route");

    // The route from the source, in world units.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(options.routePath, &bytes, &error)) {
        std::fprintf(stderr, "pellmoor-stage: %s\n", error.c_str());
        return 1;
    }
    StageFiles source;
    StageSourceInfo info;
    std::vector<std::string> errors;
    if (!ParseStageSource(std::string(bytes.begin(), bytes.end()), options.routePath, &source, &info, &errors)) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    if (info.route.empty()) {
        std::fprintf(stderr, "pellmoor-stage: %s: no route (waypoint and jump lines)\n", options.routePath.c_str());
        return 1;
    }
    Route route;
    for (const RoutePoint& p : info.route)
        route.points.push_back(RoutePoint{float(p.x * kWorldScale), float(p.z * kWorldScale), p.jump});
    route.hasBeacon = info.hasBeacon;
    route.beacon = D3DXVECTOR3(float(info.beacon[0] * kWorldScale), float(info.beacon[1] * kWorldScale),
                               float(info.beacon[2] * kWorldScale));

    ScriptedReset();
    std::string startFault;
    if (!LoadStageForTool(args[0], args[1], &error, &startFault)) {
        std::fprintf(stderr, "pellmoor-stage: %s\n", error.c_str());
        return 1;
    }
    if (!startFault.empty()) {
        std::fprintf(stderr, "pellmoor-stage: %s (the game refuses the stage)\n", startFault.c_str());
        return 1;
    }

    for (int i = 0; i < placementCount; ++i) {  // the last player start is the player
        if (placements[i].type == PlacePlayer) {
            route.startX = placements[i].pos.x;
            route.startZ = placements[i].pos.z;
        }
    }

    FILE* trace = nullptr;
    if (!options.tracePath.empty()) {
        trace = std::fopen(options.tracePath.c_str(), "w");
        if (!trace) {
            std::fprintf(stderr, "pellmoor-stage: %s: cannot be written\n", options.tracePath.c_str());
            return 1;
        }
    }
    std::vector<RunResult> results;
    int wins = 0;
    for (int run = 0; run < options.runs; ++run) {
        const uint32_t seed = options.seed + uint32_t(run);
        results.push_back(PlayOnce(route, seed, seed * 2654435761u + 12345u, options, run == 0 ? trace : nullptr));
        wins += results.back().outcome == Won;
        if (!options.quiet && options.runs >= 20 && (run + 1) % 10 == 0 && run + 1 < options.runs)
            std::fprintf(stderr, "playtest: %d of %d runs, %d won\n", run + 1, options.runs, wins);
    }
    if (trace)
        std::fclose(trace);

    // The report: the rate, each failure, the camera's figures.
    std::printf("%s: %d of %d runs won (errors x%g: heading up to %g degrees, jumps up to %d frames off)\n",
                args[0].c_str(), wins, options.runs, options.errors, 5.0 * options.errors,
                int(std::lround(3.0 * options.errors)));
    int counts[5] = {};
    for (size_t i = 0; i < results.size(); ++i) {
        const RunResult& r = results[i];
        ++counts[r.outcome];
        if (r.outcome == Won)
            continue;
        const unsigned seed = unsigned(options.seed + uint32_t(i));
        if (r.outcome == Caught) {
            std::printf("  run %zu (seed %u): caught at %.1f %.1f by enemy %d, frame %d\n", i + 1, seed,
                        r.x / kWorldScale, r.z / kWorldScale, r.enemy, r.frames);
        } else if (r.outcome == Stuck) {
            std::printf("  run %zu (seed %u): stuck at %.1f %.1f for more than 3 s, frame %d\n", i + 1, seed,
                        r.x / kWorldScale, r.z / kWorldScale, r.frames);
        } else {
            std::printf("  run %zu (seed %u): %s at %.1f %.1f, frame %d\n", i + 1, seed, kOutcomeNames[r.outcome],
                        r.x / kWorldScale, r.z / kWorldScale, r.frames);
        }
    }
    std::printf("failures: fell %d, caught %d, stuck %d, time-out %d (places in file units)\n", counts[Fell],
                counts[Caught], counts[Stuck], counts[TimedOut]);
    int longest = 0, jamRun = 0, never = 0;
    std::vector<int> seenFrames;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].longestJam > longest) {
            longest = results[i].longestJam;
            jamRun = int(i);
        }
        if (results[i].goalSeen < 0)
            ++never;
        else
            seenFrames.push_back(results[i].goalSeen);
    }
    if (longest > 0) {
        std::printf("longest camera jam: %d frames (run %d, at %.1f %.1f)\n", longest, jamRun + 1,
                    results[size_t(jamRun)].jamX / kWorldScale, results[size_t(jamRun)].jamZ / kWorldScale);
    } else {
        std::printf("longest camera jam: 0 frames\n");
    }
    const char* what = route.hasBeacon ? "goal or beacon" : "goal";
    if (seenFrames.empty()) {
        std::printf("%s in view: never\n", what);
    } else {
        std::sort(seenFrames.begin(), seenFrames.end());
        std::printf("%s in view: from frame %d (median of the runs; latest %d, never in %d)\n", what,
                    seenFrames[seenFrames.size() / 2], seenFrames.back(), never);
    }

    bool ok = true;
    if (!options.mapPath.empty())
        ok = WritePlaytestMap(options.mapPath, route, results) && ok;
    if (!options.keysPath.empty())
        ok = WriteKeyScript(options.keysPath, results[0], NameOf(args[0]), options.seed) && ok;
    return ok ? 0 : 1;
}

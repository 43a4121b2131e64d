// The seeded, scripted run against the frame rate: played on virtual time at
// exactly 60 frames a second and at frame times that vary as a real device's
// do, the run takes the same course, and a virtual-time run's memory stays
// flat however cheap its frames are. The scripted-run test plays both runs
// beside its others (PlayerProgramTests.cpp) and checks them here.
#include "SeededRunCourse.h"
#include "tests/support/RunProgram.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// What a run's log tells of it.
struct Course
{
    std::vector<std::string> states;      // the game states in the order they came
    std::vector<double> stateTimes;       // the time of each, seconds since start
    std::vector<std::string> forms;       // the player's forms in the order it took them
    std::vector<double> formTimes;
    double distance = -1.0;
    double score = -1.0;
    std::map<long, long> peakMemory;      // frames run -> peak resident kilobytes so far

    double TimeOf(const std::string& state) const
    {
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i] == state)
                return stateTimes[i];
        return -1.0;
    }
    // From the start of play to the run's end.
    double RunTime() const { return TimeOf("RunOver") - TimeOf("Playing"); }
};

Course ReadCourse(const std::string& log)
{
    Course course;
    size_t at = 0;
    while (at < log.size())
    {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        char name[64] = {};
        double time = 0.0, distance = 0.0, score = 0.0;
        long frames = 0, kilobytes = 0;
        if (std::sscanf(line.c_str(), "Report: state %63s at %lf s", name, &time) == 2)
        {
            course.states.push_back(name);
            course.stateTimes.push_back(time);
        }
        else if (std::sscanf(line.c_str(), "Report: form %63s %*s at %lf s", name, &time) == 2)
        {
            course.forms.push_back(name);
            course.formTimes.push_back(time);
        }
        else if (std::sscanf(line.c_str(), "Report: run over: distance %lf, score %lf", &distance, &score) == 2)
        {
            course.distance = distance;
            course.score = score;
        }
        else if (std::sscanf(line.c_str(), "-> peak resident memory after %ld frames: %ld kB", &frames, &kilobytes) == 2)
            course.peakMemory[frames] = kilobytes;
    }
    return course;
}

// Frame times of a device whose rate wanders between 30 and 120 frames a
// second (a fixed pseudo-random pattern, rates evenly spread), with single
// frames of 0.3 s (hitches) at these moments: at boot, twice while the skier
// holds the screen during the run, among the taps after the run, and back at
// the boot state. Enough of them for the whole script.
const double kHitch = 0.3;
const double kHitchMoments[] = {4.0, 17.0, 23.0, 110.0, 147.0};

std::vector<double> VaryingFrameTimes(double total)
{
    std::vector<double> times;
    uint32_t state = 180u;
    double now = 0.0;
    size_t hitch = 0;
    while (now < total)
    {
        double time;
        if (hitch < std::size(kHitchMoments) && now >= kHitchMoments[hitch])
        {
            time = kHitch;
            ++hitch;
        }
        else
        {
            state = state * 1664525u + 1013904223u;
            const double rate = 30.0 + 90.0 * double(state >> 8) / double(1u << 24);
            time = 1.0 / rate;
        }
        times.push_back(time);
        now += time;
    }
    return times;
}
} // namespace

std::string playertest::VaryingFrameTimesOption(const fs::path& folder)
{
    const fs::path times = folder / "frame-times.txt";
    std::ofstream file(times);
    file << "# frames of 1/30 to 1/120 s and a few hitches of " << kHitch << " s\n";
    file.precision(17);
    for (double time : VaryingFrameTimes(170.0))
        file << time << "\n";
    return "--frame-times " + ShellQuote(times);
}

std::string playertest::MemoryReportOption() { return "--memory-report 1000"; }

// The game simulates in fixed steps of 0.02 s, as many in a frame as fit
// into the frame's time; a frame's time is at most 1/3 s, so a 0.3 s hitch
// loses no time and runs 15 steps in one go. What the frame rate still moves
// is when a frame sees a touch or the end of a wait timed in frames (the
// start delay that spawns the skier, a state's timer): the first frame at or
// after its moment, whose fixed steps see it from the next frame on. So every
// state comes at the same moment give or take the longest frame and one
// fixed step. The skier's path is made step by step the same way, only
// shifted by up to a step against the script's touches; where a touch then
// falls on the other side of a take-off or a landing, it makes a hop in one
// run and none in the other, and the paths part from there (in this seeded
// run once, 5 s before the front ends it). The bounds leave room for that
// one parting: the run ends within the same frame and step, its distance and
// score within a tenth (the seeded run's short hops carry the skier 20 to
// 30 m of its 278 m). A step that integrated with the frame's time, or
// physics that a long frame changed, parts the courses from the first hitch
// or the first jump on.
void playertest::CheckTheSameCourseAtAnyFrameRate(const std::string& fixedOutput, const std::string& varyingOutput)
{
    ASSERT_NE(varyingOutput.find("-> input script done at 156.000 s"), std::string::npos) << varyingOutput;
    const Course fixed = ReadCourse(fixedOutput);
    const Course varying = ReadCourse(varyingOutput);
    EXPECT_EQ(varying.states, fixed.states) << varyingOutput;
    ASSERT_EQ(varying.stateTimes.size(), fixed.stateTimes.size());
    const double latest = kHitch + 0.02;
    for (size_t i = 0; i < fixed.states.size(); ++i)
        EXPECT_NEAR(varying.stateTimes[i], fixed.stateTimes[i], latest) << fixed.states[i];
    // The skier takes the same forms (at the gates and the creature it
    // meets) at the same moments.
    EXPECT_EQ(varying.forms, fixed.forms) << varyingOutput;
    ASSERT_EQ(varying.formTimes.size(), fixed.formTimes.size());
    ASSERT_GE(fixed.forms.size(), 3u) << fixedOutput;
    for (size_t i = 0; i < fixed.forms.size(); ++i)
        EXPECT_NEAR(varying.formTimes[i], fixed.formTimes[i], latest) << fixed.forms[i];
    ASSERT_GT(fixed.distance, 0.0) << fixedOutput;
    ASSERT_GT(fixed.RunTime(), 0.0) << fixedOutput;
    EXPECT_NEAR(varying.RunTime(), fixed.RunTime(), latest);
    const double oneHop = 0.1;
    EXPECT_NEAR(varying.distance, fixed.distance, oneHop * fixed.distance);
    EXPECT_NEAR(varying.score, fixed.score, oneHop * fixed.score);

    // However fast a virtual-time run makes its frames, what the device keeps
    // for them does not pile up: the peak resident memory over 9,000 frames is
    // close to the peak after the first 1,000 (boot, title and the start of the
    // run), at 60 frames a second and at frame times that vary.
    for (const auto& [course, output] : {std::pair{&fixed, &fixedOutput}, std::pair{&varying, &varyingOutput}})
    {
        ASSERT_EQ(course->peakMemory.count(1000), 1u) << *output;
        ASSERT_EQ(course->peakMemory.count(9000), 1u) << *output;
        const long early = course->peakMemory.at(1000);
        const long late = course->peakMemory.at(9000);
        EXPECT_GT(early, 0);
        EXPECT_LE(double(late), 1.25 * double(early)) << early << " kB after 1,000 frames, " << late << " kB after 9,000";
    }
}

/*
 * End-to-end tests of the command-line tool, each one run as a child process through the shell and
 * judged only by its exit status, its combined output and the files it leaves. The fixture gives
 * every test a fresh folder, points the tool's XDG configuration and data folders into it, and
 * lets a test put extra shell text before the tool through `m_environment`. Input comes from sox
 * and lame when they are installed (otherwise the test is skipped), from WAV and recipient bytes
 * built by hand, or from ALSA file-plugin devices. Across the tests, exit status 0 means success,
 * 1 a failure the tool reports, and 2 bad arguments. The last tests send dictations through the
 * queue, some of them interrupted or killed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/WaveFormat.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "send/LoopbackSockets.h"
#include "send/MailPeer.h"
#include "send/RecipientRecord.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "support/TestFolder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

// What one run of the tool gave back: `status` is its exit code, and `out` holds standard output
// and standard error interleaved, because of the `2>&1` in `Run`.
struct Result {
    int status;
    std::string out;
};

// Runs orvane-tool in the test's folder with its own configuration and data folders.
class OrvaneTool : public testing::Test {
  protected:
    // Builds one shell command line, runs it with popen and reads all of its output before it
    // collects the status. `args` is pasted in as it is, so callers wrap paths in single quotes
    // themselves and may add shell syntax of their own (redirections, `&`, `;`).
    Result Run(const std::string& args) {
        // The `cd` makes relative names such as `in.wav` resolve inside the test folder.
        // `m_environment` comes before the XDG assignments: if it is `NAME='v' ` it is one more
        // assignment for the tool alone; if it ends in `; ` it runs first as its own commands in
        // the same shell. That is how `trap` and `ulimit` come to govern the tool. The two XDG
        // variables keep the tool's configuration and data inside the test folder, under `cfg` and
        // `data`.
        const std::string command = "cd '" + m_folder.Path() + "' && " + m_environment +
                                    "XDG_CONFIG_HOME='" + m_folder.Path("cfg") +
                                    "' XDG_DATA_HOME='" + m_folder.Path("data") + "' '" +
                                    ORVANE_TOOL + "' " + args + " 2>&1";
        // Status -1 stays when popen fails, so a test sees that failure as a status mismatch and
        // not as success.
        Result result{-1, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return result;
        std::array<char, 4096> buffer{};
        size_t n;
        // fread returns 0 only at end of stream or on error. The loop therefore drains the pipe
        // until the shell closes it, and the child never blocks on a full pipe.
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            result.out.append(buffer.data(), n);
        // pclose waits for the shell to end and returns its wait status.
        const int status = ::pclose(pipe);
        // A shell ended by a signal has no exit code and is reported as -1. A tool killed inside
        // the shell is usually seen as 128 plus the signal number, which the shell turns into its
        // own exit code.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    // A command line, the exit status it must end with and a text its output must hold.
    struct Expected {
        std::string args;
        int status;
        // An empty `said` always matches, because find of an empty string returns 0; such cases
        // check only the exit status.
        std::string said;
    };
    // Runs the cases in order, so a later case sees the files an earlier one wrote (an `info`
    // after a `convert`, for example). A failed case is recorded but does not stop the ones after
    // it.
    void RunEach(const std::vector<Expected>& cases) {
        for (const Expected& c : cases) {
            // The command line is attached to every failure raised inside this iteration, so the
            // failing case can be told apart.
            SCOPED_TRACE(c.args);
            const Result result = Run(c.args);
            EXPECT_EQ(result.status, c.status) << result.out;
            EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
        }
    }
    // The names in the test's folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // Only the top level is listed, so everything the tool keeps under the data folder shows
        // up as the single name `data`.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no particular order, so the names are sorted to allow a direct
        // compare against a sorted list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Made when the fixture is constructed and removed with its contents when it is destroyed, so
    // each test starts in an empty folder.
    TestFolder m_folder;
    // Tests that change this either set it for the rest of the test or save it and put it back
    // around a single run.
    std::string m_environment;  // extra variables for the tool, "NAME='value' "
};

// Asking any command for help must succeed, must print that command's own usage line and must not
// create an installation.
TEST_F(OrvaneTool, EveryCommandExplainsItselfAndCreatesNothing) {
    const char* commands[] = {
        "info",         "convert",    "speed",          "devices",      "record",   "play",
        "dock",         "users",      "list",           "load",         "settings", "settings get",
        "settings set", "send",       "queue",          "run-queue",    "dct read", "dct build",
        "formats",      "recipients", "recipient show", "status apply", "progress"};
    // Each entry is copied into a std::string so that the concatenations below build strings and
    // do not do pointer arithmetic.
    for (const std::string command : commands) {
        SCOPED_TRACE(command);
        const Result help = Run(command + " --help");
        EXPECT_EQ(help.status, 0) << help.out;
        // The space after the command name makes `settings` match only its own usage line and not
        // `settings get ...`.
        EXPECT_NE(help.out.find("Usage: orvane-tool " + command + " "), std::string::npos)
            << help.out;
    }
    // The top-level help must describe the voice-activated recording option.
    EXPECT_NE(Run("--help").out.find("record with voice activation"), std::string::npos);
    // No `cfg` or `data` folder may appear: help creates no configuration and no installation.
    EXPECT_TRUE(Files().empty()) << Files().front();
}

// A value written with `settings set --as KIND` is stored in the program's own text form, and read
// back either raw or converted back with the same `--as`.
TEST_F(OrvaneTool, SettingsSetAndGetUseTheProgramsForms) {
    const std::string file = m_folder.Path("settings.ini");
    struct Case {
        const char* kind;
        const char* value;
        // The text the settings file holds, which is what `settings get` without `--as` prints.
        const char* stored;
    };
    // Time example: 90000 seconds is 25 hours, stored as `25:00:00`, so hours do not wrap at 24.
    // For levels, -127 is stored as `--dB` and -15 as `-15dB`.
    const Case cases[] = {
        {"", "hello world", "hello world"},
        {"--as int", "-42", "-42"},
        {"--as bool", "true", "true"},
        {"--as level", "-127", "--dB"},
        {"--as level", "-15", "-15dB"},
        {"--as time", "90000", "25:00:00"},
        {"--as stamp", "1181030950", "05/06/07-08:09:10"},
    };
    // The same file and key are rewritten by every case, so each get reads back the value that was
    // set just before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.value);
        const std::string where = "'" + file + "' settings key ";
        // An empty `kind` leaves the value stored as plain text.
        const Result set = Run("settings set " + where + "'" + c.value + "' " + c.kind);
        ASSERT_EQ(set.status, 0) << set.out;
        // Without `--as`, get prints the stored form followed by a newline.
        EXPECT_EQ(Run("settings get " + where).out, std::string(c.stored) + "\n");
        // With `--as`, get must undo the conversion and print exactly the value that was passed to
        // set.
        EXPECT_EQ(Run("settings get " + where + c.kind).out, std::string(c.value) + "\n");
    }
}

// Each malformed command line must end with status 2 and a message naming the tool, and no case
// may create any files.
TEST_F(OrvaneTool, BadArgumentsFailWithAMessage) {
    // The file, section and key are passed to the settings commands, already quoted; the file is
    // never created, because every case fails before it writes.
    const std::string file = "'" + m_folder.Path("s.ini") + "' a b ";
    // The empty string runs the tool with no arguments at all. Several cases fail on a value the
    // option cannot take (zero rates, three channels, 12 bits, words where numbers belong), on a
    // missing option value, or on a count of file arguments that does not fit the command.
    const std::string cases[] = {"",
                                 "nonsense",
                                 "--bogus",
                                 "settings",
                                 "settings get",
                                 "settings get " + file + "--as x",
                                 "settings get " + file + "--as",
                                 "settings set " + file + "12x --as int",
                                 "settings set " + file + "200 --as level",
                                 "users extra",
                                 "info",
                                 "info a.wav b.wav",
                                 "info --bogus a.wav",
                                 "convert a.wav",
                                 "convert a.wav b.wav --channels 3",
                                 "convert a.wav b.wav --rate=0",
                                 "convert a.wav b.wav --bits 12",
                                 "convert a.wav b.wav --rate",
                                 "speed a.wav b.wav",
                                 "speed a.wav b.wav --factor 0",
                                 "speed a.wav b.wav --factor=fast",
                                 "speed a.wav b.wav --factor 1 --glide -5",
                                 "record",
                                 "record a.wav b.wav",
                                 "record a.wav --rate 0",
                                 "record a.wav --threshold loud",
                                 "record a.wav --threshold=-200dB",
                                 "record a.wav --seconds 0",
                                 "play",
                                 "play a.wav --speed=quick",
                                 "play a.wav --device one",
                                 "load",
                                 "devices extra"};
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const Result result = Run(args);
        // Status 2 separates these from runtime failures such as a missing input file, which end
        // with 1.
        EXPECT_EQ(result.status, 2) << result.out;
        EXPECT_NE(result.out.find("orvane-tool"), std::string::npos) << "an error message";
    }
    // Argument errors are found before anything is written, so no installation folder exists
    // afterwards.
    EXPECT_TRUE(Files().empty()) << Files().front();
}

// The user table comes from the installation's settings file, and each user's name from `user.dat`
// in a folder named by the user's number as eight digits.
TEST_F(OrvaneTool, UsersListsTheInstallationsUsers) {
    // Only user 4 has a folder; user 0 has none, so its name comes out empty in the listing below.
    std::filesystem::create_directories(m_folder.Path("data/orvane/00000004"));
    // Two users, numbers 0 and 4, with 4 as the current one.
    WriteFile(m_folder.Path("data/orvane/settings.ini"),
              "[users]\ncount=2\nuser0=0\nuser1=4\n[settings]\ncurrentuser=4\n");
    WriteFile(m_folder.Path("data/orvane/00000004/user.dat"), "[user]\nname=Dr Jones\n");
    const Result result = Run("users");
    ASSERT_EQ(result.status, 0) << result.out;
    // Row format: index, user folder name, name, and `(current)` only for the current user. User
    // 0's row ends in a tab, because its name is empty.
    EXPECT_EQ(result.out, "data folder: " + m_folder.Path("data/orvane/") +
                              "\ncurrent user: 00000004\n0\t00000000\t\n"
                              "1\t00000004\tDr Jones\t(current)\n");
}

// A hand-made WAV file is loaded as dictation 1, listed under its file name without the extension,
// with a length of about one and a half seconds.
TEST_F(OrvaneTool, LoadedFilesAreListedAsDictations) {
    // A 1.5-second 8 kHz 16-bit mono file.
    const std::string wave = m_folder.Path("Ward round.wav");
    // The header is built from its fields: 1.5 s × 8000 frames/s × 2 bytes = 24000 data bytes.
    std::string bytes = "RIFF";
    // Appends `v` as four bytes, least significant byte first, the order WAV headers use.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The RIFF size counts everything after its own field: 4 bytes of `WAVE`, 24 of the fmt chunk
    // (header plus 16) and 8 of the data chunk header, which is 36, plus the 24000 data bytes.
    put32(24000 + 36);
    bytes += "WAVEfmt ";
    put32(16);
    // Two 16-bit fields packed in one value: the low half (1) comes first in the file and the high
    // half (1) second.
    put32(0x00010001);  // PCM, mono
    put32(8000);
    // Byte rate: 8000 frames × 2 bytes per frame.
    put32(16000);
    put32(0x00100002);  // block align 2, 16 bits
    bytes += "data";
    put32(24000);
    // Every sample has the same nonzero value; only the format and the length matter to this test.
    bytes += std::string(24000, '\x01');
    WriteFile(wave, bytes);

    const Result load = Run("load '" + wave + "'");
    ASSERT_EQ(load.status, 0) << load.out;
    // The output line is the new dictation's number as eight digits, a tab, and the source path.
    EXPECT_EQ(load.out, "00000001\t" + wave + "\n");
    const Result list = Run("list");
    ASSERT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find("00000001  Ward round"), std::string::npos) << list.out;
    // 1.5 s is expected to show as `00:01` in the listing.
    EXPECT_NE(list.out.find("00:01"), std::string::npos) << list.out;

    const Result missing = Run("load '" + m_folder.Path("missing.wav") + "'");
    // A missing source fails at runtime (status 1), not as an argument error.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot load"), std::string::npos);
}

// `info` reports the header and the length in frames and as time; `convert` changes rate, channels
// and bits, may overwrite its own input, and leaves nothing behind when the disk fills.
TEST_F(OrvaneTool, InfoAndConvertReportWhatTheProgramReads) {
    const std::string in = m_folder.Path("in.wav");
    const std::string out = m_folder.Path("out.wav");
    // sox's `-n` null input with `synth` makes 1.5 s of a 440 Hz stereo tone, 66150 frames at
    // 44100 Hz.
    if (std::system(
            ("sox -n -r 44100 -c 2 -b 16 '" + in + "' synth 1.5 sine 440 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "sox is needed to make the input file";
    const Result info = Run("info '" + in + "'");
    ASSERT_EQ(info.status, 0) << info.out;
    // 66150 frames = 44100 × 1.5, and the length is printed to a tenth of a second.
    EXPECT_EQ(info.out,
              "format tag: 1\nchannels: 2\nrate: 44100\nbits: 16\nframes: 66150\n"
              "length:  0:00:01.5\n");

    const Result convert =
        Run("convert '" + in + "' '" + out + "' --rate 8000 --channels=1 --bits=8");
    ASSERT_EQ(convert.status, 0) << convert.out;
    const Result converted = Run("info '" + out + "'");
    // A prefix match: it accepts 1199 and 11990 to 11999 frames, just under the 12000 = 1.5 s ×
    // 8000 that an exact rate change would give.
    EXPECT_NE(converted.out.find("channels: 1\nrate: 8000\nbits: 8\nframes: 1199"),
              std::string::npos)
        << converted.out;

    // Three channels is refused as an argument (status 2); a missing input file, below, is a
    // runtime failure (status 1).
    EXPECT_EQ(Run("convert '" + in + "' '" + out + "' --channels 3").status, 2);

    EXPECT_EQ(Run("info '" + m_folder.Path("none.wav") + "'").status, 1);

    // A file converted onto itself is read whole before it is replaced.
    const std::string copy = m_folder.Path("copy.wav");
    // A copy of the input, so the overwrite cannot spoil `in` for the cases after it.
    std::filesystem::copy_file(in, copy);
    ASSERT_EQ(Run("convert '" + copy + "' '" + copy + "' --rate 8000").status, 0);
    // Only the rate was asked for, so the 16 bits stay.
    EXPECT_NE(Run("info '" + copy + "'").out.find("rate: 8000\nbits: 16\nframes: 1199"),
              std::string::npos);

    // A disk that fills up: a failure, and no half-written file left behind.
    const std::string full = m_folder.Path("full.wav");
    // Saved and put back after one run, so the size limit applies to that run alone.
    const std::string environment = m_environment;
    // Ignoring SIGXFSZ makes a write past the `ulimit -f` limit fail with an error instead of
    // killing the tool. 40 blocks is far below the 264600 bytes (66150 frames × 4) of the
    // converted sound.
    m_environment = "trap '' XFSZ; ulimit -f 40; " + environment;
    const Result filled = Run("convert '" + in + "' '" + full + "'");
    m_environment = environment;
    EXPECT_EQ(filled.status, 1) << filled.out;
    // The destination must not exist at all after the failure.
    EXPECT_FALSE(std::filesystem::exists(full));
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("full.wav."), std::string::npos);
}

// The length of `speed`'s output is the recording's divided by the speed, within one segment of
// the filter (12.5 ms), forwards and backwards; speeds the filter cannot play are refused.
TEST_F(OrvaneTool, SpeedLastsTheRecordingDividedByTheFactor) {
    // The lengths below start from 4 s × 8000 Hz = 32000 frames.
    const std::string in = m_folder.Path("in.wav");
    const std::string out = m_folder.Path("out.wav");
    if (std::system(
            ("sox -n -r 8000 -c 1 -b 16 '" + in + "' synth 4 sine 440 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "sox is needed to make the input file";
    // Expected frames are 32000 divided by the size of the factor; a negative factor plays the
    // file backwards and gives the same length as the positive one.
    const std::pair<std::string, long> speeds[] = {
        {"0.5", 64000},
        {"1.5", 21333},
        {"3", 10667},
        {"6", 5333},
        {"8", 4000},
        {"-1", 32000},
        {"-2", 16000},
        // Gliding from 1.5 to 8 over 1 s, the 4 s are passed after 0.9 s of a continuous glide;
        // the step changes once a segment, so a little later.
        {"1.5 --end 8 --glide 10000", 7300}};
    // Every run writes the same `out.wav`, which is read by `info` before the next run replaces
    // it.
    for (const auto& [factor, frames] : speeds) {
        SCOPED_TRACE(factor);
        const Result speed = Run("speed '" + in + "' '" + out + "' --factor=" + factor);
        ASSERT_EQ(speed.status, 0) << speed.out;
        const std::string text = Run("info '" + out + "'").out;
        // Output without a `frames:` line fails here, so the stol below never sees it.
        const size_t at = text.find("frames: ");
        ASSERT_NE(at, std::string::npos) << text;
        // The 8 skips `frames: `. The tolerance is 100 frames, one 12.5 ms segment at 8000 Hz;
        // only the glide case, the one entry longer than three characters, gets 200.
        EXPECT_NEAR(std::stol(text.substr(at + 8)), frames, factor.size() > 3 ? 200 : 100);
    }
    // Zero, speeds too slow or too fast for the filter, a very small negative speed and a value
    // that is not a number are all refused as arguments.
    for (const char* factor : {"0", "0.006", "-0.001", "65", "nan"}) {
        SCOPED_TRACE(factor);
        const Result refused = Run("speed '" + in + "' '" + out + "' --factor " + factor);
        EXPECT_EQ(refused.status, 2) << refused.out;
    }
}

// A long render ended by a signal takes its temporary file with it.
TEST_F(OrvaneTool, SpeedKilledLeavesNoTemporaryFile) {
    // 60 s of input, so the render lasts long enough to be killed while it is running.
    const std::string in = m_folder.Path("in.wav");
    if (std::system(
            ("sox -n -r 8000 -c 1 -b 16 '" + in + "' synth 60 sine 440 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "sox is needed to make the input file";
    // 60 s at a twentieth of the speed: 20 minutes of output, far more than the wait below.
    m_environment = "cd '" + m_folder.Path() + "'; '" + std::string(ORVANE_TOOL) +
                    "' speed in.wav out.wav --factor 0.05 & " +
                    "for i in $(seq 500); do ls out.wav.* >/dev/null 2>&1 && break; sleep 0.01; "
                    "done; kill -TERM $!; wait $!; echo status $?; ";
    // The tool call appended by `Run` only prints help, which is discarded. The script placed
    // before it in `m_environment` does the real work, and only the echo and `wait` output come
    // back.
    const Result killed = Run("--help >/dev/null");
    // 143 = 128 + 15: the shell reports that the render ended through SIGTERM.
    EXPECT_NE(killed.out.find("status 143"), std::string::npos) << killed.out;
    // Neither `out.wav` nor any temporary copy of it may remain, only the input.
    EXPECT_EQ(Files(), std::vector<std::string>{"in.wav"});
}

// A load that fails names the cause, and the next one after the cause is gone works.
TEST_F(OrvaneTool, LoadSaysWhyItFailed) {
    // A 10 s tone, loaded once before the failing cases so that the user's folders and the
    // `Current` folder exist.
    const std::string wave = m_folder.Path("talk.wav");
    if (std::system(
            ("sox -n -r 8000 -c 1 -b 16 '" + wave + "' synth 10 sine 440 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "sox is needed to make the input file";
    // User 0's settings file; its `number` value is the one the at-limit case raises and then
    // lowers.
    const std::string userFile = "'" + m_folder.Path("data/orvane/00000000/user.dat") + "'";
    // The folder the dictations are written into; the read-only case locks it.
    const std::string current = m_folder.Path("data/orvane/00000000/Current");
    ASSERT_EQ(Run("load '" + wave + "'").status, 0);

    // A folder even root cannot write to: an immutable one; others get a read-only one.
    const bool root = ::geteuid() == 0;
    // Root ignores permission bits, so chmod would not stop it; the immutable attribute stops root
    // too.
    const std::string lock = root ? "chattr +i '" + current + "'" : "chmod 555 '" + current + "'";
    // The unlock runs after the load, so that later loads work and the test folder can be removed.
    const std::string unlock = root ? "chattr -i '" + current + "'" : "chmod 755 '" + current + "'";
    struct Case {
        const char* name;
        // Run through std::system before the load; an empty one is skipped.
        std::string before;  // a shell command
        // Put into `m_environment` for the load alone.
        std::string environment;
        std::string file;
        // Run after the load even if the load's checks fail, so the folder is always unlocked
        // again.
        std::string after;
        // The text that must appear in the load's output after `cannot load`.
        const char* said;
    };
    const Case cases[] = {
        {"a missing file", "", "", m_folder.Path("none.wav"), "",
         "is missing or is not a sound file"},
        {"the counter at its limit", "", "", wave, "", "the dictation counter is at its limit"},
        {"a full disk", "", "trap '' XFSZ; ulimit -f 40; ", wave, "", "The disk is full."},
        {"a read-only folder", lock, "", wave, unlock, "The dictation folder is read-only."},
    };
    // The cases run in order, each undoing its change before the next one starts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is recognised by its name, because it needs a change that is made through the
        // tool itself.
        const bool atLimit = std::string(c.name) == "the counter at its limit";
        if (atLimit) {
            ASSERT_EQ(
                Run("settings set " + userFile + " settings number 2147483647 --as int").status, 0);
        }
        if (!c.before.empty() && std::system(c.before.c_str()) != 0) {
            ADD_FAILURE() << "cannot make the folder read-only: " << c.before;
            continue;
        }
        m_environment = c.environment;
        const Result load = Run("load '" + c.file + "'");
        // Cleared at once, so that the size limit never reaches the settings commands that follow.
        m_environment.clear();
        if (!c.after.empty()) {
            EXPECT_EQ(std::system(c.after.c_str()), 0);
        }
        if (atLimit) {
            // The counter is put back to 2 right after the refused load; the load at the end of
            // the test must then get dictation 2.
            ASSERT_EQ(Run("settings set " + userFile + " settings number 2").status, 0);
        }
        EXPECT_EQ(load.status, 1) << load.out;
        EXPECT_NE(load.out.find("cannot load"), std::string::npos) << load.out;
        EXPECT_NE(load.out.find(c.said), std::string::npos) << load.out;
    }
    const Result list = Run("list");
    // Exactly two lines: the four failed loads must add nothing to what the first load left.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
    const Result again = Run("load '" + wave + "'");
    // The numbering goes on at 2: the failed loads used up no numbers.
    EXPECT_EQ(again.out, "00000002\t" + wave + "\n");
}

// Files of more channels or lower rates than the converters take: what can be converted is,
// the rest fails with a reason, and nothing is left behind.
TEST_F(OrvaneTool, ConvertAndLoadRefuseWhatTheyCannotConvert) {
    // A four-channel file at 8000 Hz and a mono file at only 300 Hz, which is far below what the
    // converters take.
    const std::string four = m_folder.Path("four.wav");
    const std::string low = m_folder.Path("low.wav");
    if (std::system(("sox -n -r 8000 -c 4 -b 16 '" + four +
                     "' synth 1 sine 300 sine 500 sine 700 sine 900 2>/dev/null && "
                     "sox -n -r 300 -c 1 -b 16 '" +
                     low + "' synth 1 sine 50 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "sox is needed to make the input files";
    const std::string out = m_folder.Path("out.wav");
    // A copy that never ended filled the disk: keep any such run small.
    m_environment = "trap '' XFSZ; ulimit -f 20000; ";
    // The first two cases fail at runtime (status 1) and the rest succeed; each `info` case reads
    // the `out.wav` written by the convert just before it.
    RunEach({
        {"convert '" + four + "' '" + out + "' --rate 16000", 1, "cannot be converted"},
        {"convert '" + low + "' '" + out + "' --rate 192000", 1, "cannot be converted"},
        {"convert '" + four + "' '" + out + "' --channels 1", 0, ""},
        {"info '" + out + "'", 0, "channels: 1\nrate: 8000\nbits: 16\nframes: 8000\n"},
        {"convert '" + four + "' '" + out + "' --channels 2 --rate 16000", 0, ""},
        {"info '" + out + "'", 0, "channels: 2\nrate: 16000\nbits: 16\nframes: 16000\n"},
        {"load '" + four + "'", 0, "00000001"},
        {"info '" + m_folder.Path("data/orvane/00000000/Current/00000001.wav") + "'", 0,
         "channels: 1\nrate: 8000\nbits: 16\nframes: 8000\n"},
    });
    // No temporaries in the test folder; `data` holds the installation made by the load.
    EXPECT_EQ(Files(), (std::vector<std::string>{"data", "four.wav", "low.wav", "out.wav"}));
}

// MP3 files (named .mp3 in any case): `info` gives their MPEG version, rate, mode, bit rate and
// length as the reader gives it; `convert` and `speed` read them; a file so named without
// Layer III frames is refused with the reason. The lengths: the 8000 Hz file has 44 frames of
// 576 samples and no encoder's tag frame (lame writes none at so low a bit rate); the 44100 Hz
// one has a tag, so its encoder's delay and padding are dropped (88200 samples, exactly what
// went in).
TEST_F(OrvaneTool, InfoConvertAndSpeedReadMp3Files) {
    // A 3 s mono sweep encoded at 16 kbit/s, saved under an upper-case `.MP3` name, and a 2 s
    // stereo pair of tones encoded at 128 kbit/s.
    const std::string wav = m_folder.Path("in.wav");
    const std::string mp3 = m_folder.Path("Speech.MP3");
    const std::string stereo = m_folder.Path("stereo.mp3");
    if (std::system(("sox -n -r 8000 -c 1 -b 16 '" + wav +
                     "' synth 3 sine 300-900 2>/dev/null && lame --quiet -b 16 '" + wav + "' '" +
                     mp3 + "' && sox -n -r 44100 -c 2 -b 16 '" + wav +
                     "' synth 2 sine 300 sine 500 2>/dev/null && lame --quiet -m j -b 128 '" + wav +
                     "' '" + stereo + "'")
                        .c_str()) != 0)
        GTEST_SKIP() << "sox and lame are needed to make the input files";
    // 3000 bytes of text named `.mp3`: it holds no frames at all.
    WriteFile(m_folder.Path("text.mp3"), std::string(3000, 'x'));
    // Real MP3 bytes under a `.wav` name, to show that the extension decides which reader is used.
    WriteFile(m_folder.Path("mp3.wav"), ReadFile(mp3));
    const std::string out = m_folder.Path("out.wav");
    // The cases run in order, so `info` on `out.wav` reads what the convert or speed just before
    // it wrote.
    RunEach({
        {"info '" + mp3 + "'", 0,
         "channels: 1\nrate: 8000\nformat: MPEG-2.5 Layer III, 8.000 kHz, Mono, 16 kbit/s\n"},
        {"info '" + mp3 + "'", 0, "mp3 frames: 44\nframes: 25344\nlength:  0:00:03.2\n"},
        {"info '" + stereo + "'", 0,
         "channels: 2\nrate: 44100\nformat: MPEG-1 Layer III, 44.100 kHz, Joint Stereo, "
         "128 kbit/s\n"},
        {"info '" + stereo + "'", 0, "frames: 88200\n"},
        {"convert '" + mp3 + "' '" + out + "' --rate 16000", 0, ""},
        {"info '" + out + "'", 0, "format tag: 1\nchannels: 1\nrate: 16000\nbits: 16\n"},
        {"info '" + out + "'", 0, "frames: 50688\n"},
        {"convert '" + stereo + "' '" + out + "' --format mp3:8000:1:16", 0, ""},
        {"info '" + out + "'", 0, "format: MPEG Layer-3, 8.000 kHz, Mono, 16 kBit/s\n"},
        {"speed '" + stereo + "' '" + out + "' --factor 2", 0, ""},
        {"info '" + out + "'", 0, "channels: 2\nrate: 44100\nbits: 16\nframes: 44"},
        {"info '" + m_folder.Path("text.mp3") + "'", 1, "holds no MPEG Layer III frames"},
        {"convert '" + m_folder.Path("text.mp3") + "' '" + out + "'", 1,
         "holds no MPEG Layer III frames"},
        {"info '" + m_folder.Path("none.mp3") + "'", 1, "cannot read"},
        // An MP3 file named .wav is read as a WAV file, which it is not.
        {"convert '" + m_folder.Path("mp3.wav") + "' '" + out + "'", 1,
         "is not a WAV file Orvane can read"},
    });
}

// Compressed files: `formats` names what can be written, `convert --format` writes it so that
// sox reads it, `info` and `convert` read it back, and a format that cannot be read or written
// is named with the reason.
TEST_F(OrvaneTool, CompressedFormatsAreListedWrittenAndRead) {
    // Each line of `formats` is tab-separated and begins with the hex format tag; 0x0031 is the
    // tag that `info` prints below as 49.
    const Result formats = Run("formats");
    ASSERT_EQ(formats.status, 0) << formats.out;
    EXPECT_NE(formats.out.find("0x0031\t8000\t1\t0\t65\t1625\tGSM 6.10, 8.000 kHz, Mono, 1 KB/s\n"),
              std::string::npos)
        << formats.out;
    // With `--channels 2` only stereo formats are listed, so no line may name Mono.
    const Result stereo = Run("formats --channels 2");
    EXPECT_EQ(stereo.out.find("Mono"), std::string::npos);
    EXPECT_NE(stereo.out.find("0x0011\t22050\t2\t4\t1024\t"), std::string::npos);

    const std::string in = m_folder.Path("in.wav");
    const std::string gsm = m_folder.Path("gsm.wav");
    if (std::system(
            ("sox -n -r 8000 -c 1 -b 16 '" + in + "' synth 3 sine 300-900 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "sox is needed to make the input file";
    // Writes a GSM 6.10 WAV file at 8000 Hz mono from the 3 s sweep.
    ASSERT_EQ(Run("convert '" + in + "' '" + gsm + "' --format gsm:8000:1").status, 0);
    FILE* sox =
        ::popen(("sox --i -e '" + gsm + "' 2>&1; sox --i -s '" + gsm + "' 2>&1").c_str(), "r");
    ASSERT_NE(sox, nullptr);
    // One byte is kept free, and `got` bounds the string, so the buffer needs no terminator from
    // fread.
    char said[256] = {};
    const size_t got = std::fread(said, 1, sizeof said - 1, sox);
    ::pclose(sox);
    // 24000 samples = 3 s × 8000 Hz.
    EXPECT_EQ(std::string(said, got), "GSM\n24000\n");
    // `bits: 0` and a `block align` line are printed for the compressed file; the frame count
    // matches sox's.
    EXPECT_EQ(Run("info '" + gsm + "'").out,
              "format tag: 49\nchannels: 1\nrate: 8000\nbits: 0\n"
              "format: GSM 6.10, 8.000 kHz, Mono, 1 KB/s\nblock align: 65\n"
              "frames: 24000\nlength:  0:00:03.0\n");

    // A WAV file that holds MP3 data, written and read back by the cases below.
    const std::string mp3 = m_folder.Path("mp3.wav");
    const std::string out = m_folder.Path("out.wav");
    // The cases read the compressed formats back as 16-bit PCM and refuse combinations that cannot
    // be written, with status 2 and the reason.
    RunEach({
        {"convert '" + gsm + "' '" + out + "' --rate 11025", 0, ""},
        {"info '" + out + "'", 0, "format tag: 1\nchannels: 1\nrate: 11025\nbits: 16\n"},
        {"convert '" + in + "' '" + out + "' --format 0x11:22050:2", 0, ""},
        {"info '" + out + "'", 0, "format: IMA ADPCM, 22.050 kHz, 4 Bit, Stereo, 21 KB/s\n"},
        {"convert '" + in + "' '" + out + "' --format alaw:8000:1 --bits 8", 0, ""},
        {"convert '" + in + "' '" + mp3 + "' --format mp3:8000:1:16", 0, ""},
        {"info '" + mp3 + "'", 0, "format: MPEG Layer-3, 8.000 kHz, Mono, 16 kBit/s\n"},
        {"convert '" + mp3 + "' '" + out + "'", 0, ""},
        {"info '" + out + "'", 0, "format tag: 1\nchannels: 1\nrate: 8000\nbits: 16\n"},
        {"convert '" + in + "' '" + out + "' --format gsm:8000:2", 2,
         "GSM 6.10 cannot be written at 8000 Hz with 2 channels"},
        {"convert '" + in + "' '" + out + "' --format mp3:8000:1:17", 2,
         "MPEG Layer-3 cannot be written at 8000 Hz with 1 channel and 17 kbit/s"},
        {"convert '" + in + "' '" + out + "' --format gsm:8000", 2, "TAG:RATE:CHANNELS[:KBPS]"},
        {"convert '" + in + "' '" + out + "' --format gsm:8000:1:16", 2, "only MPEG Layer-3"},
        {"convert '" + in + "' '" + out + "' --format gsm:8000:1 --rate 8000", 2, "excludes"},
    });
    // The refused cases created nothing; only the four files written above are left.
    EXPECT_EQ(Files(), (std::vector<std::string>{"gsm.wav", "in.wav", "mp3.wav", "out.wav"}));
}

// The recipients as the window lists them, and one recipient's settings without its secrets.
TEST_F(OrvaneTool, RecipientsAreListedAndShownWithoutSecrets) {
    // User 0's folder, where the recipient files and `user.dat` are read.
    const std::string user = m_folder.Path("data/orvane/00000000/");
    std::filesystem::create_directories(user);
    // `sendcount=2` makes the tool read `rec0.dat` and `rec1.dat`; `senddefault=1` marks recipient
    // 1 as the default.
    WriteFile(user + "user.dat", "[settings]\nsendcount=2\nsenddefault=1\n");
    // Two version-1 recipient files: e-mail, and FTP with a password, a key and GSM audio.
    const auto field = [](const std::string& text, size_t size) {
        // Each text field takes a fixed width: it is padded with NUL bytes, and resize would also
        // cut a longer text down to `size`.
        std::string bytes = text;
        bytes.resize(size, '\0');
        return bytes;
    };
    const auto le32 = [](uint32_t v) {
        // Four bytes, least significant first.
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    // 20 bytes given as the audio format of recipient 1 and padded below to the 1024-byte field;
    // `recipient show` must print the format name given in the expected output.
    const std::string gsm(
        "\x31\x00\x01\x00\x40\x1f\x00\x00\x59\x06\x00\x00\x41\x00\x00\x00"
        "\x02\x00\x40\x01",
        20);
    // Fields in file order: two 32-bit values, a 32-byte name, a 32-bit method, then fixed-width
    // text fields and the 1024-byte audio format.
    WriteFile(user + "rec0.dat", le32(1) + le32(0) + field("Office", 32) + le32(0) +
                                     field("office@example.org", 128) + field("", 256) +
                                     field("", 128) + field("", 32) + field("", 32) +
                                     field("", 256) + field("", 64) + field("", 1024));
    // The FTP recipient: its method value 2 is printed as `FTP (2)` below. `hunter2` and `sesame`
    // fill the password and key fields, which the output must not reveal.
    WriteFile(user + "rec1.dat", le32(1) + le32(3) + field("Pool", 32) + le32(2) + field("", 128) +
                                     field("", 256) + field("ftp.example.org", 128) +
                                     field("dana", 32) + field("hunter2", 32) + field("/in", 256) +
                                     field("sesame", 64) + field(gsm, 1024));
    const Result list = Run("recipients");
    EXPECT_EQ(list.status, 0) << list.out;
    // Each line holds the index, the name, `DEFAULT` only on the default recipient, and in
    // brackets the e-mail address or the server.
    EXPECT_EQ(list.out, "0\tOffice (office@example.org)\n1\tPool DEFAULT (ftp.example.org)\n");

    const Result shown = Run("recipient show 1");
    EXPECT_EQ(shown.status, 0) << shown.out;
    // Secrets show only as `set: yes`; empty e-mail and folder fields still print their labels.
    EXPECT_EQ(shown.out,
              "number: 1\nname: Pool\ndefault: yes\nmethod: FTP (2)\nemail: \nfolder: \n"
              "server: ftp.example.org\nuser: dana\npassword set: yes\ndirectory: /in\n"
              "file format: WAV\nencrypt: yes\nkey set: yes\n"
              "audio format: GSM 6.10, 8.000 kHz, Mono, 1 KB/s\n");
    EXPECT_EQ(shown.out.find("hunter2"), std::string::npos);
    EXPECT_EQ(shown.out.find("sesame"), std::string::npos);

    const Result missing = Run("recipient show 2");
    EXPECT_EQ(missing.status, 1);
    // Number 2 is past the two recipients, a runtime failure (status 1); a negative number or no
    // number at all is an argument error (status 2).
    EXPECT_NE(missing.out.find("has 2 recipients; there is no number 2"), std::string::npos)
        << missing.out;
    EXPECT_EQ(Run("recipient show -1").status, 2);
    EXPECT_EQ(Run("recipient").status, 2);
}

// The real ALSA path through ALSA's file plugin: a capture device that reads a raw file and a
// playback device that writes one.
TEST_F(OrvaneTool, RecordsAndPlaysThroughAlsa) {
    // Raw 16-bit mono at 8000 Hz: 1 s at zero volume, then 3 s of tone at half volume.
    const std::string talk = m_folder.Path("talk.raw");
    if (std::system(("sox -n -r 8000 -c 1 -b 16 -e signed -t raw '" + talk +
                     "' synth 1 sine 440 vol 0 : synth 3 sine 440 vol 0.5 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "sox is needed to make the input";
    // The file plugin forwards to the null device: `orvanein` takes its capture data from
    // `talk.raw`, and `orvaneout` writes what is played into `played.raw`.
    WriteFile(m_folder.Path("asoundrc"),
              "<confdir:alsa.conf>\n"
              "pcm.orvanein { type file slave.pcm \"null\" format \"raw\" infile \"" +
                  talk +
                  "\" file \"/dev/null\" hint.description \"Test input\" }\n"
                  "pcm.orvaneout { type file slave.pcm \"null\" format \"raw\" file \"" +
                  m_folder.Path("played.raw") + "\" hint.description \"Test output\" }\n");
    // ALSA reads only this file as its configuration, and it pulls in the standard one through the
    // `confdir` line.
    m_environment = "ALSA_CONFIG_PATH='" + m_folder.Path("asoundrc") + "' ";

    const Result devices = Run("devices");
    ASSERT_EQ(devices.status, 0) << devices.out;
    // The device must be listed with its description, followed by a mixer line for it.
    EXPECT_NE(devices.out.find("\torvanein\tTest input\n\t  line -1\tSystem Record Mixer"),
              std::string::npos)
        << devices.out;
    // "  N<tab>id<tab>name": the number before a device's id, in the last list naming it.
    const auto number = [&](const std::string& id) {
        // Searching from the end picks the last list that names the device.
        const size_t at = devices.out.rfind("\t" + id + "\t");
        // For a line `  3\torvanein\t...`, `at` is the tab before the id and `start` is just after
        // the space before `3`, so the substring is `3`.
        const size_t start = devices.out.rfind(' ', at) + 1;
        return at == std::string::npos ? std::string("none")
                                       : devices.out.substr(start, at - start);
    };
    const std::string inNumber = number("orvanein");
    const std::string outNumber = number("orvaneout");

    // A recording that cannot start leaves the file of that name as it was, and no other.
    const std::string wave = m_folder.Path("rec.wav");
    // A file of that name already exists, to show that a recording which cannot start leaves it
    // alone.
    WriteFile(wave, "an older file");
    const std::vector<std::string> before = Files();
    // Device 99 is not among the listed ones.
    const Result refused = Run("record '" + wave + "' --device 99 --threshold --dB");
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("unable to start"), std::string::npos) << refused.out;
    // No temporary file is left beside it.
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(ReadFile(wave), "an older file");

    // One second of quiet is skipped; recording stops by itself after one second of sound.
    const Result record =
        Run("record '" + wave + "' --device=" + inNumber + " --seconds=1 --threshold=-15dB");
    ASSERT_EQ(record.status, 0) << record.out;
    EXPECT_NE(record.out.find("waiting for voice\nrecording\n"), std::string::npos) << record.out;
    const Result info = Run("info '" + wave + "'");
    // A prefix match: the recording lasts 1.1 s and some hundredths.
    EXPECT_NE(info.out.find("length:  0:00:01.1"), std::string::npos) << info.out;

    const Result play = Run("play '" + wave + "' --device " + outNumber);
    ASSERT_EQ(play.status, 0) << play.out;
    // 16-bit mono: two bytes per frame.
    const auto frames = [&] { return std::filesystem::file_size(m_folder.Path("played.raw")) / 2; };
    const Result length = Run("info '" + wave + "'");
    const long recorded = std::stol(length.out.substr(length.out.find("frames: ") + 8));
    // At normal speed the device receives exactly the frames of the file.
    EXPECT_EQ(static_cast<long>(frames()), recorded) << "every frame played, none added";

    ASSERT_EQ(Run("play '" + wave + "' --device " + outNumber + " --speed slow").status, 0);
    // Slow speed is taken to be half speed, so about twice the frames, within 8192 + 100 frames.
    EXPECT_NEAR(static_cast<double>(frames()), 2.0 * recorded, 8192 + 100);
    // A device number that does not exist makes `play` fail at runtime.
    EXPECT_EQ(Run("play '" + wave + "' --device 99").status, 1);
}

// The Dock without its window, through ALSA's file plugin: a portable plays one second of
// quiet, three seconds of speech and then falls silent.
TEST_F(OrvaneTool, DockTransfersUntilThePortableFallsSilent) {
    // 1 s of silence, 3 s of tone, then 20 s of silence, so the portable falls silent.
    const std::string tape = m_folder.Path("tape.raw");
    if (std::system(("sox -n -r 8000 -c 1 -b 16 -e signed -t raw '" + tape +
                     "' synth 1 sine 440 vol 0 : synth 3 sine 440 vol 0.5 : synth 20 sine 440 "
                     "vol 0 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "sox is needed to make the tape";
    WriteFile(m_folder.Path("asoundrc"),
              "<confdir:alsa.conf>\n"
              "pcm.orvanetape { type file slave.pcm \"null\" format \"raw\" infile \"" +
                  tape + "\" file \"/dev/null\" hint.description \"Portable\" }\n");
    m_environment = "ALSA_CONFIG_PATH='" + m_folder.Path("asoundrc") + "' ";
    const Result devices = Run("devices");
    // The number is found as in the recording test: the text between the last space and the tab
    // before the id.
    const size_t at = devices.out.rfind("\torvanetape\t");
    ASSERT_NE(at, std::string::npos) << devices.out;
    const size_t start = devices.out.rfind(' ', at) + 1;
    const std::string device = devices.out.substr(start, at - start);

    // With no `--seconds` the transfer runs until the portable falls silent.
    const Result done = Run("dock --device " + device);
    ASSERT_EQ(done.status, 0) << done.out;
    EXPECT_NE(done.out.find("Please connect your portable recorder"), std::string::npos)
        << done.out;
    EXPECT_NE(done.out.find("Recording dictation. When complete please click Done."),
              std::string::npos)
        << done.out;
    EXPECT_NE(done.out.find("the portable has fallen silent"), std::string::npos) << done.out;
    // Dictation 1 is named `Tape 1` and lasts 3 s and some tenths: the 3 s of tone, without the
    // leading silence.
    EXPECT_NE(done.out.find("00000001\tTape 1\t 0:00:03."), std::string::npos) << done.out;
    EXPECT_NE(Run("list").out.find("Tape 1"), std::string::npos);

    // At most two seconds of listening hear one second of the speech; the Dock sends by itself
    // but there is nobody to send to.
    ASSERT_EQ(Run("settings set '" + m_folder.Path("data") +
                  "/orvane/settings.ini' settings dockautosend true")
                  .status,
              0);
    // Two seconds of listening hear 1 s of silence and 1 s of tone, so the input is cut off before
    // any silence after the sound.
    const Result cut = Run("dock --seconds 2 --device " + device);
    ASSERT_EQ(cut.status, 0) << cut.out;
    // This run ended on its time limit, so the silence message must not appear.
    EXPECT_EQ(cut.out.find("fallen silent"), std::string::npos) << cut.out;
    EXPECT_NE(cut.out.find("00000002\tTape 2\t 0:00:01."), std::string::npos) << cut.out;
    // Automatic sending finds no recipients, and the dictation stays in the `Current` folder.
    EXPECT_NE(cut.out.find("no Typist Recipients; 00000002 stays in Current"), std::string::npos)
        << cut.out;

    // A card that cannot be opened leaves no dictation behind; its number stays used.
    const Result refused = Run("dock --device 99");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("Unable to start transfer. This may be because the sound card is "
                               "being used."),
              std::string::npos)
        << refused.out;
    const Result listed = Run("list");
    // No dictation 3 is listed after the failed open.
    EXPECT_EQ(listed.out.find("00000003"), std::string::npos) << listed.out;
    // Zero seconds is an argument error.
    EXPECT_EQ(Run("dock --seconds 0").status, 2);
}

TEST_F(OrvaneTool, MailTestSendsAShortMessageOrSaysWhyNot) {
    // An empty reason means the mail peer can run; any other text is the reason for skipping.
    const std::string reason = mail_testing::PeerUnavailableReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    // The peer stores the messages it receives in the test folder.
    mail_testing::MailPeer sink({"sink", m_folder.Path()});
    // Port 0 means the peer did not start; its first line of output tells why.
    ASSERT_NE(sink.Port(), 0) << sink.FirstLine();
    const std::string host = "127.0.0.1:" + std::to_string(sink.Port());
    const Result sent = Run("mail-test --host " + host + " --to typist@example.net --verbose");
    ASSERT_EQ(sent.status, 0) << sent.out;
    // With `--verbose` the SMTP dialogue is printed, client lines marked `C:` and server replies
    // `S:`.
    EXPECT_NE(sent.out.find("C: HELO "), std::string::npos) << sent.out;
    EXPECT_NE(sent.out.find("S: 250 "), std::string::npos) << sent.out;
    EXPECT_NE(sent.out.find("Test message sent to typist@example.net through " + host),
              std::string::npos)
        << sent.out;
    // The peer may write the message file after the tool has already ended, so the test waits for
    // it: up to 100 × 25 ms = 2.5 s.
    for (int i = 0; i < 100 && !std::filesystem::exists(m_folder.Path("message-1.fields")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_NE(
        ReadFile(m_folder.Path("message-1.fields")).find("header.Subject=Orvane Test Message"),
        std::string::npos);

    // Nothing listens on this port, so the connection is refused.
    const std::string nobody = "127.0.0.1:" + std::to_string(mail_testing::UnusedLoopbackPort());
    const Result refused = Run("mail-test --host " + nobody + " --to typist@example.net");
    EXPECT_EQ(refused.status, 1);
    // Exactly one line on failure, with nothing else in the output.
    EXPECT_EQ(refused.out, "mail-test: Unable to connect to mail host server\n");
    // A run without `--to` is an argument error.
    EXPECT_EQ(Run("mail-test --host " + host).status, 2);  // no --to
}

}  // namespace

namespace {

// A recipient for the current (first) user of the tool's installation, with GSM 6.10 at 8 kHz
// and encryption, delivered into `typistFolder` (made here).
void AddGsmRecipient(const std::string& dataFolder, const std::string& typistFolder) {
    // The recipient writes into a folder, with encryption, using the key `typist`.
    send::RecipientRecord recipient;
    recipient.name = "Pool";
    recipient.method = static_cast<uint32_t>(send::SendMethod::kFolder);
    recipient.folder = typistFolder;
    std::filesystem::create_directories(typistFolder);
    recipient.flags = send::kRecipientEncrypt;
    recipient.key = "typist";
    // The walk keeps the GSM 6.10 8000 Hz entry from the producible formats, so the later last
    // wins if several match; if none does, `audioFormat` keeps its default value.
    for (const audio::WaveFormat& f : audio::codec::ProducibleFormats(1)) {
        if (f.formatTag == audio::codec::kTagGsm610 && f.samplesPerSec == 8000) {
            const std::vector<uint8_t> bytes = audio::WaveFormatBytes(f);
            std::copy(bytes.begin(), bytes.end(), recipient.audioFormat.begin());
        }
    }
    // The data folder already ends in `/`, so the user folder name is simply appended.
    ASSERT_TRUE(send::SaveRecipient(recipient, dataFolder + "00000000/rec0.dat"));
    // A count of 1 makes the tool read only `rec0.dat`.
    ASSERT_TRUE(store::WriteInt(dataFolder + "00000000/user.dat", "settings", "sendcount", 1));
}

}  // namespace

// A dictation is built into an encrypted container, queued, delivered to a folder, read by the
// typist with the key, and updated from a status file; when the folder is gone, sending fails and
// the author is told.
TEST_F(OrvaneTool, ADictationGoesThroughTheQueueAndItsContainerReadsBack) {
    const std::string in = m_folder.Path("in.wav");
    if (std::system(
            ("sox -n -r 11025 -c 1 -b 16 '" + in + "' synth 2 sine 300 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "sox is needed to make the input file";
    // Loaded as dictation 1 while the user has no recipients yet.
    ASSERT_EQ(Run("load '" + in + "'").status, 0);
    const Result none = Run("send 1");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("no Typist Recipients"), std::string::npos) << none.out;
    AddGsmRecipient(m_folder.Path("data/orvane/"), m_folder.Path("typing"));

    // The container as sending would make it, read back with the key as the typist does.
    const std::string dct = m_folder.Path("1.dct");
    // Builds the container for dictation 1 without queueing it, the way sending would make it.
    ASSERT_EQ(Run("dct build 1 '" + dct + "'").status, 0);
    // The wrong key is refused with a reason, not decoded into noise.
    const Result wrongKey = Run("dct read '" + dct + "' --key other");
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_NE(wrongKey.out.find("key does not fit"), std::string::npos) << wrongKey.out;
    const std::string audio = m_folder.Path("typed.wav");
    const Result read = Run("dct read '" + dct + "' --key typist --audio '" + audio + "'");
    ASSERT_EQ(read.status, 0) << read.out;
    EXPECT_NE(read.out.find("encrypted: yes\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("dictation name: in\n"), std::string::npos) << read.out;
    const Result info = Run("info '" + audio + "'");
    // The 11025 Hz input comes out as GSM (tag 49) at 8000 Hz, the recipient's format.
    EXPECT_NE(info.out.find("format tag: 49\nchannels: 1\nrate: 8000\n"), std::string::npos)
        << info.out;
    // sox reads what the typist gets.
    EXPECT_EQ(std::system(("sox '" + audio + "' -n 2>/dev/null").c_str()), 0);

    // Queueing moves the dictation from `Current` into `Sent`.
    const Result sent = Run("send 1");
    ASSERT_EQ(sent.status, 0) << sent.out;
    const Result queue = Run("queue");
    EXPECT_NE(queue.out.find("1 queued"), std::string::npos) << queue.out;
    EXPECT_NE(queue.out.find("Sent/00000001.wav"), std::string::npos) << queue.out;
    // A second send of the same dictation fails, because it is no longer in `Current`.
    EXPECT_EQ(Run("send 1").status, 1);  // no longer in Current

    // The container lands in the typist's folder, and the typist reads it with the key.
    const Result run = Run("run-queue");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("sent "), std::string::npos) << run.out;
    EXPECT_NE(Run("queue").out.find("0 queued"), std::string::npos);
    // The info file beside the sent audio records the outcome as the text `Sent`.
    EXPECT_EQ(store::ReadText(m_folder.Path("data/orvane/00000000/Sent/00000001.dat"), "file",
                              "sendstatus"),
              "Sent");
    // The container's name in the typist's folder for dictation 1.
    const std::string arrived = m_folder.Path("typing/dct00000-00001.dct");
    const Result typed = Run("dct read '" + arrived + "' --key typist");
    EXPECT_EQ(typed.status, 0) << typed.out;
    EXPECT_NE(typed.out.find("dictation name: in\n"), std::string::npos) << typed.out;

    // The typist's answer, applied and listed as the Work Progress window shows it.
    const std::string progress = Run("progress").out;
    // Before a status file arrives, the entry shows the send status `Sent`.
    EXPECT_NE(progress.find(" in: Sent to [Pool (" + m_folder.Path("typing") + ")] status [Sent]"),
              std::string::npos)
        << progress;
    // 24 bytes: four NULs, the value 1 as four little-endian bytes with `Typed`, and 11 more NULs.
    std::string status(4, '\0');
    status += std::string("\1\0\0\0Typed", 9) + std::string(11, '\0');
    WriteFile(m_folder.Path("0000000.sta"), status);
    const Result applied = Run("status apply '" + m_folder.Path("0000000.sta") + "'");
    // The file applies to one sent dictation, and its status changes from Sent to Typed.
    EXPECT_EQ(applied.out, "1 sent dictation updated\n");
    EXPECT_NE(
        Run("progress")
            .out.find(" in: Sent to [Pool (" + m_folder.Path("typing") + ")] status [Typed]\n"),
        std::string::npos);

    // A folder that is gone fails the next send with the text for the author.
    std::filesystem::remove_all(m_folder.Path("typing"));
    // Dictation 2 is queued for a destination that no longer exists.
    ASSERT_EQ(Run("load '" + in + "'").status, 0);
    ASSERT_EQ(Run("send 2").status, 0);
    const Result failed = Run("run-queue");
    EXPECT_EQ(failed.status, 1) << failed.out;
    EXPECT_NE(failed.out.find("Unable to copy files over network"), std::string::npos)
        << failed.out;
    // A failed delivery records `Send Failed` in the info file, not `Sent`.
    EXPECT_EQ(store::ReadText(m_folder.Path("data/orvane/00000000/Sent/00000002.dat"), "file",
                              "sendstatus"),
              "Send Failed");
}

// The tool working the queue is killed at random moments: the dictation is never lost, the
// entry is either still queued or finished with its outcome recorded, and the next run
// finishes it without leaving prepared files behind.
TEST_F(OrvaneTool, AnInterruptedRunStopsTheConversionAndKeepsTheEntryQueued) {
    // 900 s at 22050 Hz, long enough for the conversion to be stopped while it runs.
    const std::string in = m_folder.Path("long.wav");
    if (std::system(
            ("sox -n -r 22050 -c 1 -b 16 '" + in + "' synth 900 sine 300 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "sox is needed to make the input file";
    ASSERT_EQ(Run("load '" + in + "'").status, 0);
    AddGsmRecipient(m_folder.Path("data/orvane/"), m_folder.Path("typing"));
    ASSERT_EQ(Run("send 1").status, 0);

    // Interrupt once the conversion is under way, as closing the window does.
    const std::string out = "'" + m_folder.Path("run.out") + "'";
    // In the background the output goes to `run.out`, which is polled every 50 ms, for at most 600
    // × 0.05 = 30 s, until it shows `progress`. Then SIGTERM is sent, and the exit status and the
    // collected output are printed.
    const Result run =
        Run("run-queue > " + out + " 2>&1 & p=$!; for i in $(seq 600); do grep -qs " + "progress " +
            out + " && break; sleep 0.05; done; kill -TERM $p; " + "wait $p; echo status=$?; cat " +
            out);
    // Status 1 and not 143: the tool catches SIGTERM and ends by itself.
    EXPECT_NE(run.out.find("status=1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stopped "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("interrupted: 1 stay queued"), std::string::npos) << run.out;

    const std::string sent = m_folder.Path("data/orvane/00000000/Sent/");
    EXPECT_NE(Run("queue").out.find("1 queued"), std::string::npos);
    // The entry stays `Sending`, not finished and not failed, so the next run takes it up again.
    EXPECT_EQ(store::ReadText(sent + "00000001.dat", "file", "sendstatus"), "Sending");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sent))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the info file and the audio remain; nothing prepared for sending is left in `Sent`.
    EXPECT_EQ(names, (std::vector<std::string>{"00000001.dat", "00000001.wav"}));
}

// Twelve rounds, each with a `run-queue` killed with SIGKILL at a random moment and then a full
// run; the entry must end up `Sent` with a readable container and no prepared files.
TEST_F(OrvaneTool, AKilledSendLeavesTheEntryQueuedOrFinished) {
    const std::string in = m_folder.Path("long.wav");
    if (std::system(
            ("sox -n -r 22050 -c 1 -b 16 '" + in + "' synth 120 sine 300 2>/dev/null").c_str()) !=
        0)
        GTEST_SKIP() << "sox is needed to make the input file";
    // The installation and user 0 must exist before `AddGsmRecipient` writes into user 0's folder.
    ASSERT_EQ(Run("list").status, 0);  // the installation and its first user
    const std::string typing = m_folder.Path("typing/");
    AddGsmRecipient(m_folder.Path("data/orvane/"), typing);
    const std::string sent = m_folder.Path("data/orvane/00000000/Sent/");
    // A fixed seed makes the kill times the same on every run of the test.
    std::mt19937 random(2024);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // Each round loads the same input as the next dictation, so round `r` sends dictation `r +
        // 1`.
        ASSERT_EQ(Run("load '" + in + "'").status, 0);
        ASSERT_EQ(Run("send " + std::to_string(round + 1)).status, 0);
        // For dictation 1 this is `Sent/00000001`, the name used in the queue test.
        const std::string base = sent + store::DictationBaseName(round + 1);

        // 0.05 s plus 0 to 599 ms, so a kill comes between 0.05 and 0.649 s after the start.
        const std::string killAfter = std::to_string(0.05 + (random() % 600) / 1000.0);
        // SIGKILL cannot be caught; `wait` makes sure the child has gone before the checks.
        Run("run-queue & sleep " + killAfter + "; kill -9 $! 2>/dev/null; wait");
        // The dictation's audio survives any kill.
        ASSERT_TRUE(std::filesystem::exists(base + ".wav"));
        const std::string status = store::ReadText(base + ".dat", "file", "sendstatus");
        // Still queued means the kill came before the entry left the queue, which can be before or
        // after the status was written; gone from the queue means the status must be final.
        if (Run("queue").out.find("1 queued") != std::string::npos) {
            EXPECT_TRUE(status == "Sending" || status == "Sent") << status;
        } else {
            EXPECT_EQ(status, "Sent");
        }

        // A full run to finish whatever the killed one left.
        Run("run-queue");
        EXPECT_NE(Run("queue").out.find("0 queued"), std::string::npos);
        EXPECT_EQ(store::ReadText(base + ".dat", "file", "sendstatus"), "Sent");
        // Whatever the typist's folder holds under a container's name is whole.
        const std::string arrived =
            typing + "dct00000-" + store::DictationBaseName(round + 1).substr(3) + ".dct";
        // The container must decode with the key, so no cut-off file lies under the final name.
        EXPECT_EQ(Run("dct read '" + arrived + "' --key typist").status, 0) << arrived;
        for (const auto& entry : std::filesystem::directory_iterator(sent)) {
            const std::string name = entry.path().filename().string();
            // A kill in the middle of rewriting an info file leaves its hidden temporary copy
            // (".NAME.dat.XXXXXX"); the info file itself stays whole, and nothing reads the copy.
            if (name.starts_with(".") && name.find(".dat.") == name.size() - 11) continue;
            // Apart from those copies, `Sent` holds only audio, info and text files.
            EXPECT_TRUE(name.ends_with(".wav") || name.ends_with(".dat") || name.ends_with(".txt"))
                << name;
            // Files prepared for sending, named from `dct` or `wav`, must be gone after the full
            // run.
            EXPECT_FALSE(name.starts_with("dct") || name.starts_with("wav")) << name;
        }
    }
}

#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "ToolCommands.h"
#include "ToolSupport.h"
#include "send/DctReader.h"
#include "send/PrepareDictation.h"
#include "send/UserRecipients.h"
#include "store/DictationFiles.h"
#include "store/Installation.h"

namespace tool {

namespace {

struct ReadArgs {
    std::string file;
    std::string key;
    std::string keyFile;
    std::string audioOut;
};

std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The key from --key-file: its first line, so a key never has to appear in the process list.
std::optional<std::string> KeyFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string key;
    if (!in || !std::getline(in, key)) return std::nullopt;
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return key;
}

std::string Printable(const std::vector<uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    const size_t end = text.find('\0');  // notes end at their zero byte
    return end == std::string::npos ? text : text.substr(0, end);
}

int Read(const ReadArgs& args) {
    const auto bytes = ReadBytes(args.file);
    if (!bytes) {
        std::fprintf(stderr, "orvane-tool: cannot read %s\n", args.file.c_str());
        return kFailed;
    }
    std::optional<std::string> key;
    if (!args.keyFile.empty()) {
        key = KeyFromFile(args.keyFile);
        if (!key) {
            std::fprintf(stderr, "orvane-tool: cannot read the key from %s\n",
                         args.keyFile.c_str());
            return kFailed;
        }
    } else if (!args.key.empty()) {
        key = args.key;
    }
    const send::DctReadResult read = send::ParseDct(bytes->data(), bytes->size(), key);
    if (!read.contents) {
        std::fprintf(stderr, "orvane-tool: %s: %s\n", args.file.c_str(),
                     std::string(send::DescribeDctReadError(read.error)).c_str());
        return kFailed;
    }
    const send::DctContents& c = *read.contents;
    std::printf("encrypted: %s\n", c.encrypted ? "yes" : "no");
    std::printf("file length: %u (file holds %zu bytes)\n", c.fileLength, bytes->size());
    std::printf("user number: %u\ndictation number: %u\ndate: %u\npriority: %u\n",
                c.dictation.userNumber, c.dictation.number, c.dictation.date, c.dictation.priority);
    std::printf("dictation name: %s\n", c.dictation.name.c_str());
    const send::dct::Author& a = c.author;
    std::printf("author: %s\ne-mail: %s\ncompany: %s\nphone: %s\ncell: %s\nfax: %s\n",
                a.name.c_str(), a.email.c_str(), a.company.c_str(), a.phone.c_str(), a.cell.c_str(),
                a.fax.c_str());
    for (size_t i = 0; i < a.address.size(); ++i)
        std::printf("address %zu: %s\n", i + 1, a.address[i].c_str());
    std::printf("notes: %s\naudio bytes: %zu\n", Printable(c.notes).c_str(), c.audio.size());

    if (!args.audioOut.empty()) {
        OutputFile out(args.audioOut);
        bool written = out.IsOpen();
        if (written) {
            std::ofstream stream(out.TempPath(), std::ios::binary);
            stream.write(reinterpret_cast<const char*>(c.audio.data()),
                         static_cast<std::streamsize>(c.audio.size()));
            stream.close();
            written = !stream.fail() && out.Commit();
        }
        if (!written) {
            std::fprintf(stderr, "orvane-tool: cannot write %s\n", args.audioOut.c_str());
            return kFailed;
        }
    }
    return kOk;
}

struct BuildArgs {
    std::string dictation;
    std::string out;
    int recipient = -1;
};

// Errors go to standard error; the build is never asked to stop.
class ConsoleServices : public send::SendServices {
  public:
    bool StopRequested() const override { return false; }
    void SetProgress(double) override {}
    void ReportError(std::string_view text) override {
        std::fprintf(stderr, "orvane-tool: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

// The audio file of the current user's dictation NUMBER (in Current, else in Sent), or
// DICTATION itself when it is not a number.
std::string DictationAudio(const store::Installation& installation, const std::string& dictation) {
    const auto number = ParseNumber<int32_t>(dictation);
    if (!number) return dictation;
    const store::DictationPaths current =
        store::DictationPathsIn(installation.user.currentFolder, *number);
    if (std::ifstream(current.audio)) return current.audio;
    return store::DictationPathsIn(installation.user.sentFolder, *number).audio;
}

int Build(const BuildArgs& args) {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    const std::string audio = DictationAudio(installation, args.dictation);
    if (!std::ifstream(audio)) {
        std::fprintf(stderr, "orvane-tool: no dictation audio %s\n", audio.c_str());
        return kFailed;
    }
    const int32_t recipientCount = send::RecipientCount(installation);
    const int32_t index =
        args.recipient >= 0 ? args.recipient : send::DefaultRecipient(installation);
    if (index >= recipientCount) {
        std::fprintf(stderr, "orvane-tool: the current user has no recipient %d\n", index);
        return kFailed;
    }
    const send::RecipientRecord recipient = send::LoadUserRecipient(installation, index);

    OutputFile out(args.out);
    if (!out.IsOpen()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", args.out.c_str());
        return kFailed;
    }
    ConsoleServices services;
    const send::ItemProgress item{services, 0.0, 1.0};
    const send::SendResult result = send::BuildContainerFor(
        item, audio, out.TempPath(), send::ReadDictationFields(audio, installation.user.number),
        installation.user.userFile, recipient);
    if (result != send::SendResult::kSent || !out.Commit()) {
        std::fprintf(stderr, "orvane-tool: cannot build the container %s\n", args.out.c_str());
        return kFailed;
    }
    return kOk;
}

}  // namespace

CommandRun AddDctCommand(CLI::App& command) {
    command.require_subcommand(1);
    CLI::App* read = command.add_subcommand(
        "read", "show a container's fields and extract its audio, as the typist's side does");
    auto args = std::make_shared<ReadArgs>();
    read->add_option("FILE", args->file, "a container (.dct)")->required();
    auto* key = read->add_option("--key", args->key, "the recipient's key, for an encrypted one");
    read->add_option("--key-file", args->keyFile, "a file whose first line is the key")
        ->excludes(key);
    read->add_option("--audio", args->audioOut, "write the audio (a WAV file) here");

    CLI::App* build = command.add_subcommand(
        "build", "pack a dictation for a recipient into a container, as sending does");
    auto buildArgs = std::make_shared<BuildArgs>();
    build
        ->add_option("DICTATION", buildArgs->dictation,
                     "the current user's dictation number, or a dictation's audio file")
        ->required();
    build->add_option("OUT", buildArgs->out, "the container to write")->required();
    build
        ->add_option("--recipient", buildArgs->recipient,
                     "the current user's recipient number (default: the default recipient)")
        ->check(CLI::NonNegativeNumber);
    return [read, args, build, buildArgs] {
        if (read->parsed()) return Read(*args);
        if (build->parsed()) return Build(*buildArgs);
        return kUsage;
    };
}

}  // namespace tool

#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "audio/WaveFormat.h"
#include "audio/codec/CodecRegistry.h"
#include "send/RecipientRecord.h"
#include "send/UserRecipients.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace tool {

namespace {

store::Installation CurrentInstallation() {
    return store::OpenInstallation(platform::Registry::ForThisAccount());
}

// The current user's recipients as Recipient Send Settings lists them, numbered.
int Recipients() {
    const store::Installation installation = CurrentInstallation();
    const std::vector<std::string> lines = send::DescribeUserRecipients(installation);
    for (size_t i = 0; i < lines.size(); ++i) std::printf("%zu\t%s\n", i, lines[i].c_str());
    return kOk;
}

const char* MethodName(uint32_t method) {
    switch (method) {
        case static_cast<uint32_t>(send::SendMethod::kEmail):
            return "e-mail";
        case static_cast<uint32_t>(send::SendMethod::kFolder):
            return "folder";
        case static_cast<uint32_t>(send::SendMethod::kFtp):
            return "FTP";
        default:
            return "undefined";
    }
}

std::string AudioFormatName(const send::RecipientRecord& record) {
    const std::optional<audio::WaveFormat> format = audio::ParseWaveFormat(
        std::span<const uint8_t>(record.audioFormat).first(audio::kWaveFormatHeaderBytes));
    return format ? audio::codec::FormatDisplayName(*format) : "";
}

// One recipient's fields. The FTP password and the encryption key are secrets: only whether
// one is set is shown.
int ShowRecipient(int32_t index) {
    const store::Installation installation = CurrentInstallation();
    const int32_t count = send::RecipientCount(installation);
    if (index >= count) {
        std::fprintf(stderr, "orvane-tool: user %.8u has %d recipient%s; there is no number %d\n",
                     installation.user.number, count, count == 1 ? "" : "s", index);
        return kFailed;
    }
    const send::RecipientRecord record = send::LoadUserRecipient(installation, index);
    const auto set = [](const std::string& secret) { return secret.empty() ? "no" : "yes"; };
    std::printf("number: %d\n", index);
    std::printf("name: %s\n", record.name.c_str());
    std::printf("default: %s\n", send::DefaultRecipient(installation) == index ? "yes" : "no");
    std::printf("method: %s (%u)\n", MethodName(record.method), record.method);
    std::printf("email: %s\n", record.email.c_str());
    std::printf("folder: %s\n", record.folder.c_str());
    std::printf("server: %s\n", record.server.c_str());
    std::printf("user: %s\n", record.user.c_str());
    std::printf("password set: %s\n", set(record.password));
    std::printf("directory: %s\n", record.directory.c_str());
    std::printf("file format: %s\n", (record.flags & send::kRecipientSendAsWave) ? "WAV" : "DCT");
    std::printf("encrypt: %s\n", (record.flags & send::kRecipientEncrypt) ? "yes" : "no");
    std::printf("key set: %s\n", set(record.key));
    std::printf("audio format: %s\n", AudioFormatName(record).c_str());
    return kOk;
}

}  // namespace

CommandRun AddRecipientsCommand(CLI::App&) {
    return Recipients;
}

CommandRun AddRecipientCommand(CLI::App& command) {
    command.require_subcommand(1);
    CLI::App* show = command.add_subcommand("show", "show one recipient's settings");
    auto index = std::make_shared<int32_t>(0);
    show->add_option("N", *index, "the recipient's number, as orvane-tool recipients lists it")
        ->required()
        ->check(CLI::Range(0, send::kMaxRecipients - 1));
    return [show, index] {
        if (show->parsed()) return ShowRecipient(*index);
        return kUsage;
    };
}

}  // namespace tool

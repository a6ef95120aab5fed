#include "send/EmailSettings.h"

#include <fstream>
#include <iterator>

#include "platform/AtomicFile.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace send {

namespace keys = store::settings_ini;

std::string MailPasswordFile(const std::string& dataFolder) {
    return dataFolder + "mailpass.dat";
}

EmailSettings ReadEmailSettings(const std::string& settingsFile, const std::string& dataFolder) {
    EmailSettings settings;
    settings.useMapi = store::ReadBool(settingsFile, keys::kUseMapi.section, keys::kUseMapi.key,
                                       keys::kUseMapi.fallback);
    settings.mailHost = store::ReadText(settingsFile, keys::kMailHost.section, keys::kMailHost.key);
    settings.useTls = store::ReadBool(settingsFile, keys::kMailUseTls.section,
                                      keys::kMailUseTls.key, keys::kMailUseTls.fallback);
    settings.user = store::ReadText(settingsFile, keys::kMailUser.section, keys::kMailUser.key);
    std::ifstream password(MailPasswordFile(dataFolder), std::ios::binary);
    settings.password.assign(std::istreambuf_iterator<char>(password), {});
    return settings;
}

bool WriteEmailSettings(const std::string& settingsFile, const std::string& dataFolder,
                        const EmailSettings& settings) {
    bool written = store::WriteBool(settingsFile, keys::kUseMapi.section, keys::kUseMapi.key,
                                    settings.useMapi);
    written = store::WriteText(settingsFile, keys::kMailHost.section, keys::kMailHost.key,
                               settings.mailHost) &&
              written;
    written = store::WriteBool(settingsFile, keys::kMailUseTls.section, keys::kMailUseTls.key,
                               settings.useTls) &&
              written;
    written = store::WriteText(settingsFile, keys::kMailUser.section, keys::kMailUser.key,
                               settings.user) &&
              written;
    written =
        platform::ReplacePrivateFileContents(MailPasswordFile(dataFolder), settings.password) &&
        written;
    return written;
}

SmtpSecurity SecurityFor(const EmailSettings& settings) {
    const std::optional<MailHostAddress> host = ParseMailHost(settings.mailHost);
    const uint16_t port = host ? host->port : kSmtpPort;
    if (port == 465) return SmtpSecurity::kImplicitTls;
    if (port == 587 || settings.useTls || !settings.user.empty()) return SmtpSecurity::kStartTls;
    return SmtpSecurity::kNone;
}

SmtpOptions SmtpOptionsFor(const EmailSettings& settings) {
    SmtpOptions options;
    options.security = SecurityFor(settings);
    options.user = settings.user;
    options.password = settings.password;
    return options;
}

}  // namespace send

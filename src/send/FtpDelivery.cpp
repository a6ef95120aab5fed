#include "send/FtpDelivery.h"

#include <cstdio>

#include "send/DeliveryTexts.h"
#include "send/StatusFile.h"
#include "store/Installation.h"

namespace send {

using platform::FtpLink;
using platform::FtpOutcome;

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FtpDelivery::FtpDelivery(std::string dataFolder, FtpDeliveryOptions options)
    : m_dataFolder(std::move(dataFolder)), m_options(std::move(options)) {}

SendResult FtpDelivery::Deliver(const DeliveryJob& job) {
    const ProgressSpan item = job.item.Whole();
    const RecipientRecord& recipient = job.recipient;
    // The prepared file is made again from the dictation at the next try, so it goes on
    // every path.
    const auto fail = [&](std::string_view text) {
        item.ReportError(text);
        std::remove(job.file.c_str());
        return SendResult::kFailed;
    };
    const auto stop = [&] {
        std::remove(job.file.c_str());
        return SendResult::kStopped;
    };

    item.Report(0.5);
    FtpLink link({.timeouts = m_options.timeouts,
                  .trustFile = m_options.trustFile,
                  .stop = [&item] { return item.StopRequested(); }});
    if (!link.Load()) return fail(delivery_text::kNoInternet);
    if (item.StopRequested()) return stop();

    item.Report(0.58);
    FtpOutcome outcome = link.Connect(recipient.server, recipient.user, recipient.password);
    if (outcome == FtpOutcome::kStopped) return stop();
    if (outcome == FtpOutcome::kFailed) return fail(delivery_text::kLogOnFailed);
    if (item.StopRequested()) return stop();

    item.Report(0.65);
    outcome = link.SetDirectory(recipient.directory);
    if (outcome == FtpOutcome::kStopped) return stop();
    if (outcome == FtpOutcome::kFailed) return fail(delivery_text::kNoDirectory);
    if (item.StopRequested()) return stop();

    item.Report(0.75);
    outcome = link.Put(job.file, BaseName(job.file),
                       [&item](double sent) { item.Report(0.75 + 0.2 * sent); });
    if (outcome == FtpOutcome::kStopped) return stop();
    if (outcome == FtpOutcome::kFailed) return fail(delivery_text::kUploadFailed);
    std::remove(job.file.c_str());

    // The dictation has arrived: from here on a stop only cuts the status fetch short.
    item.Report(0.95);
    CollectStatus(link, job.userNumber);
    item.Report(0.97);
    link.Close();
    return SendResult::kSent;
}

void FtpDelivery::CollectStatus(FtpLink& link, uint32_t userNumber) {
    const std::string remote = ServerStatusFileName(userNumber);
    const std::string local = m_dataFolder + "Temp.sta";
    if (link.Get(remote, local, kMaxServerStatusBytes) == FtpOutcome::kDone) {
        // The author who queued the dictation, whoever is logged on now.
        ApplyStatusFile(local, store::UserRecordFor(m_dataFolder, userNumber).sentFolder);
        (void)link.Delete(remote);
    }
    std::remove(local.c_str());
}

}  // namespace send

#pragma once

#include <string>

#include "platform/FtpLink.h"
#include "send/Delivery.h"

namespace send {

struct FtpDeliveryOptions {
    platform::FtpTimeouts timeouts;
    std::string trustFile;  // empty: the system's trust store
};

// Uploads a prepared dictation file to the recipient's FTP server (send method 2): log on with
// the recipient's user name and password, change to its directory, put the file under its own
// name, then fetch the typist's status file for the queuing author ("s%.7ld.sta") into
// "Temp.sta" in the data folder, apply it to that author's Sent folder and delete it on the
// server. Progress moves through fixed points of the item (0.5 loaded, 0.58 connecting, 0.65
// changing directory, 0.75 … 0.95 uploading, 0.97 done). The prepared file is deleted
// afterwards, whatever happened.
class FtpDelivery : public Delivery {
  public:
    // `dataFolder` ends in "/".
    explicit FtpDelivery(std::string dataFolder, FtpDeliveryOptions options = {});

    [[nodiscard]] SendResult Deliver(const DeliveryJob& job) override;

  private:
    // Fetches, applies and deletes the author's status file; any failure leaves things as
    // they were.
    void CollectStatus(platform::FtpLink& link, uint32_t userNumber);

    std::string m_dataFolder;
    FtpDeliveryOptions m_options;
};

// The longest status file fetched from a server (about 800 000 records): a server that sends
// more is not trusted with the author's disk.
inline constexpr uint64_t kMaxServerStatusBytes = 16u << 20;

}  // namespace send

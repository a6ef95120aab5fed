#include <cstdio>

#include "send/Delivery.h"

namespace send {

SendResult UnavailableDelivery::Deliver(const DeliveryJob& job) {
    job.item.services.ReportError(m_text);
    std::remove(job.file.c_str());
    return SendResult::kFailed;
}

}  // namespace send

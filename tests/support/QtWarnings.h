#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace testing_support {

// Collects the warnings Qt prints while this object lives (one at a time per process).
class QtWarnings {
  public:
    QtWarnings() {
        Seen().clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type != QtDebugMsg && type != QtInfoMsg) Seen().push_back(text.toStdString());
            });
    }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    const std::vector<std::string>& Messages() const { return Seen(); }

  private:
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }
    QtMessageHandler m_previous = nullptr;
};

}  // namespace testing_support

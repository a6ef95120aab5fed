#pragma once

#include "send/MailTestWorker.h"
#include "store/Installation.h"
#include "ui/LDialog.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// "Advanced Email Settings" (template 16): how e-mail leaves this computer, for all users
// (section "email" of settings.ini). The local mail agent (101, "usemapi" true, also when the
// key is absent) or the program's own SMTP client (102) with the mail host (103), the secure
// connection (104), the user name (105) and the password (106, masked, kept in a file readable
// by the account only), all enabled only with SMTP. OK writes them; with SMTP and an empty
// host it then says so and stays open. Settings that cannot be written are reported and the
// dialog stays open. Help opens topic 104.
//
// "Send Test Message" (107) sends a short message through the mail host as the fields stand
// (saved or not) to the current user's own address, on a worker thread: the window stays
// responsive, the result comes in a message box, and closing the window stops the test.
// Main thread; the installation must outlive the dialog.
class EmailSettingsDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 16;
    static constexpr int kMailAgentId = 101;
    static constexpr int kSmtpId = 102;
    static constexpr int kMailHostId = 103;
    static constexpr int kUseTlsId = 104;
    static constexpr int kUserId = 105;
    static constexpr int kPasswordId = 106;
    static constexpr int kSendTestId = 107;

    static constexpr const char* kTitle = "Advanced Email Settings";
    static constexpr const char* kEmptyHostText =
        "You must enter a mail host name to use the simple SMTP option (eg. mail.example.com).";
    static constexpr const char* kCannotWriteText = "The e-mail settings could not be saved.";

    static constexpr const char* kSendTestText = "Send Test Message";
    static constexpr const char* kSendingText = "Sending...";
    static constexpr const char* kTestTitle = "Send Test Message";
    static constexpr const char* kNoOwnAddressText =
        "The test message is sent to your own e-mail address. Enter it in User Settings first.";
    static constexpr const char* kTestBusyText =
        "The previous test message is still being stopped. Try again in a moment.";
    // "The test message was sent to ADDRESS through HOST." and, when it failed, the reason
    // after "The test message could not be sent:".
    static constexpr const char* kTestSentFormat = "The test message was sent to %s through %s.";
    static constexpr const char* kTestFailedText = "The test message could not be sent:";

    explicit EmailSettingsDialog(const store::Installation& installation);
    ~EmailSettingsDialog() override;

    static const ui::DialogTemplate& Template();
    // Runs the dialog modally over `owner`; true when it was left with OK.
    bool Run(QWidget* owner);

    void OnInitDialog() override;
    bool OnOK() override;
    bool OnCancel() override;
    void OnHelp() override;
    void UpdateControls() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;

    // Whether a test message is under way.
    bool TestRunning() const { return m_testRunning; }

  private:
    void SendTestMessage();
    void TestEnded(const send::MailTestWorker::Outcome& outcome, const std::string& to,
                   const std::string& host);
    void StopTest();

    const store::Installation& m_installation;
    bool m_testRunning = false;
};

}  // namespace app

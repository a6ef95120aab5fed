#pragma once

#include <QObject>

class QSocketNotifier;

namespace ui {

// Delivers the messages posted to the main thread's dispatcher from Qt's event loop: the
// dispatcher's wake descriptor is watched, and every wake-up pumps it. So messages posted by
// worker threads (and by the framework itself) reach their endpoints in whichever message
// loop is running, nested or not.
class DispatcherBridge final : public QObject {
    Q_OBJECT
  public:
    // Creates the bridge on first use (a QCoreApplication must exist); later calls do
    // nothing. The bridge lives as long as the application object.
    static void Attach();

  private:
    explicit DispatcherBridge(QObject* parent);

    QSocketNotifier* m_notifier;
};

}  // namespace ui

#include "ui/DispatcherBridge.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include "platform/Dispatcher.h"

namespace ui {

DispatcherBridge::DispatcherBridge(QObject* parent)
    : QObject(parent),
      m_notifier(
          new QSocketNotifier(platform::MainDispatcher().WakeFd(), QSocketNotifier::Read, this)) {
    connect(m_notifier, &QSocketNotifier::activated, this,
            [] { platform::MainDispatcher().Pump(); });
}

void DispatcherBridge::Attach() {
    static QPointer<DispatcherBridge> bridge;
    if (bridge || !QCoreApplication::instance()) return;
    bridge = new DispatcherBridge(QCoreApplication::instance());
}

}  // namespace ui

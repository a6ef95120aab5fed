#include "ui/MessageLoopFrame.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "ui/KeyPreTranslation.h"

namespace ui {
namespace {

MessageLoopFrame* g_innermost = nullptr;
bool g_quitWaiting = false;

}  // namespace

MessageLoopFrame::MessageLoopFrame(LModelessDialog* preTranslator, bool acceptsQuit)
    : m_preTranslator(preTranslator),
      m_acceptsQuit(acceptsQuit),
      m_loop(std::make_unique<QEventLoop>()),
      m_outer(g_innermost) {
    KeyPreTranslation::Install();
    g_innermost = this;
}

MessageLoopFrame::~MessageLoopFrame() {
    g_innermost = m_outer;
}

MessageLoopFrame* MessageLoopFrame::Innermost() {
    return g_innermost;
}

bool MessageLoopFrame::Exec() {
    if (m_acceptsQuit && g_quitWaiting) {
        g_quitWaiting = false;
        m_quit = true;
    }
    if (!m_quit && !m_exitRequested) m_loop->exec();
    return m_quit;
}

void MessageLoopFrame::Exit() {
    m_exitRequested = true;
    m_loop->quit();
}

void MessageLoopFrame::DeliverQuit() {
    for (MessageLoopFrame* frame = g_innermost; frame; frame = frame->m_outer) {
        if (!frame->m_acceptsQuit || frame->m_quit) continue;
        frame->m_quit = true;
        frame->m_loop->quit();
        return;
    }
    g_quitWaiting = true;
}

}  // namespace ui

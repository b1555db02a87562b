/*
 * Collects the network events posted to the calling thread as plain copies, pumping window
 * messages meanwhile so that other work goes on.
 */
#include "support/net_events.h"

#include "net/qfx_request.h"
#include "platform/sync.h"

namespace netevent {

NetEvent TakeOver(plat::WParam wParam, plat::LParam lParam) {
    auto* context = reinterpret_cast<QfxMessageContext*>(wParam);
    auto* request = reinterpret_cast<QfxRequest*>(lParam);
    NetEvent e;
    e.id = request->Id();
    e.connectionSerial = context->connectionSerial;
    if (request->dataLength > 0) e.data.assign(request->data, request->data + request->dataLength);
    // The message carried ownership of both objects, so each message may be taken over only once,
    // after copying.
    QfxFreeRequestData(request);
    delete request;
    delete context;
    return e;
}

std::vector<NetEvent> TakeNetEvents(size_t want, uint32_t ms) {
    std::vector<NetEvent> out;
    plat::Deadline deadline(ms);
    while (out.size() < want) {
        if (plat::WaitEventsOrMessage(nullptr, 0, deadline.Remaining()) != 0) break;
        plat::Message m;
        // Drains the whole queue, so more than want may be returned; other threadwide messages are
        // dropped.
        while (plat::PeekNextMessage(&m)) {
            if (m.window != 0) {
                plat::DispatchMessage(m);
                continue;
            }
            if (m.message == WM_QFX_NETEVENT) out.push_back(TakeOver(m.wParam, m.lParam));
        }
    }
    return out;
}

}  // namespace netevent

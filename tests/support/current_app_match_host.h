// The match display's services over the current application, made on first use (null without an
// application): what the running client's view host gives, for the test hosts.
#pragma once
#include <memory>

#include "app/core/game_app.h"
#include "mainview/match_app_host.h"

namespace shot {

class CurrentAppMatchHost {
public:
    MatchHost* Get() {
        if (!m_host && GetGameApp()) m_host = std::make_unique<AppMatchHost>(GetGameApp());
        return m_host.get();
    }

private:
    std::unique_ptr<AppMatchHost> m_host;
};

}  // namespace shot

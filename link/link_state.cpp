#include "link_state.h"

#include <chrono>
#include <thread>

namespace morsk {

const char* LinkFailureLine(LinkFailure failure)
{
    switch (failure) {
    case LinkFailure::NotFound: return "没有找到编程器 (USB 16c0:05dc): 请检查它是否已插上!";
    case LinkFailure::AccessDenied:
        return "没有权限打开编程器: 请按 README 安装 udev 规则 60-morsk-programmer.rules, 再重新插上编程器!";
    case LinkFailure::CannotOpen: return "编程器不能打开!";
    case LinkFailure::NoAnswer: return "找到了编程器, 但它没有应答!";
    case LinkFailure::None: break;
    }
    return "";
}

void SleepMilliseconds(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CloseLink(LinkState& state)
{
    if (state.backend && state.handleHeld)
        state.backend->Close(state.handle);
    state.handleHeld = false;
    state.handle = 0;
}

}  // namespace morsk

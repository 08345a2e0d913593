// What the network watch does to the SDK when the network goes or comes back; called in the
// thread of the watch (the SDK thread).
#pragma once

class INetworkReachabilityActions {
public:
    virtual ~INetworkReachabilityActions() = default;
    // Tells the SDK whether the network is usable.
    virtual void setNetworkReachable(bool reachable) = 0;
    // Makes the lines register again.
    virtual void refreshRegisters() = 0;
};

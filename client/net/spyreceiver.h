#pragma once

class cMSG;

// The spy: query hits passing through for other hosts.
class SpyReceiver
{
public:
    virtual ~SpyReceiver() = default;

    // True while the spy takes hits (its pause box is off).
    virtual bool SpyActive() const = 0;
    // Reads the message before it returns, as SearchReceiver::SearchHit does.
    virtual void SpyHit(cMSG &hitMessage) = 0;
};

#pragma once

#include <QtPlugin>

// The optional box-removal plug-in: Scan() looks at the open pages and returns true when it
// removed something.
class BoxPlugin
{
public:
    virtual ~BoxPlugin() = default;
    virtual bool Scan() = 0;
};

#define BoxPlugin_iid "org.corvalen.Swatwing.BoxPlugin/1.0"
Q_DECLARE_INTERFACE(BoxPlugin, BoxPlugin_iid)

/*
 * Holds the colour state and flash mark of each status light and signals when the display should
 * refresh. Other code sets a light through SetIconStatus; a flash lasts until the next
 * UpdateIcons, which clears the mark and has ComputeIconState derive the lasting state from the
 * figures. Steady lights are not recomputed by that step.
 */
#include "cprettyicons.h"

void cPrettyIcons::SetIconStatus(int IconNumber, int IconColor, int BlinkNumber)
{
    if (IconNumber < 0 || IconNumber >= Lights)
        return;
    m_states[IconNumber] = IconColor;
    // Any nonzero BlinkNumber becomes a mark of 1, so its size does not lengthen the flash.
    m_flashMarks[IconNumber] = BlinkNumber != 0 ? 1 : 0;
    emit lightsChanged();
}

int cPrettyIcons::state(int light) const
{
    return light >= 0 && light < Lights ? m_states[light] : 0;
}

bool cPrettyIcons::flashing(int light) const
{
    return light >= 0 && light < Lights && m_flashMarks[light] > 0;
}

void cPrettyIcons::LeftPosition(int NewLeft)
{
    m_left = NewLeft;
    emit positionChanged();
}

void cPrettyIcons::TopPosition(int NewTop)
{
    m_top = NewTop;
    emit positionChanged();
}

void cPrettyIcons::InitFirstTime()
{
    m_enabled = true;
    emit lightsChanged();
}

void cPrettyIcons::UpdateIcons()
{
    // Until InitFirstTime is called flashes do not run out, though SetIconStatus already stores
    // states.
    if (!m_enabled)
        return;
    for (int light = 0; light < Lights; ++light) {
        if (m_flashMarks[light] <= 0)
            continue;
        if (--m_flashMarks[light] == 0)
            ComputeIconState(light);
    }
    emit lightsChanged();
}

void cPrettyIcons::ComputeIconState(int light)
{
    if (!m_figures)
        return;
    const LightFigures &f = *m_figures;
    switch (light) {
    case LightUploads: {
        const int running = f.UploadsRunning();
        // With a maximum of 3, two running uploads show active and three or more show full. With
        // none running, a limit of 0 or less, per host or in total, shows off.
        if (running > 0)
            m_states[light] = running >= f.MaximumUploadsTotal() ? StateFull : StateActive;
        else
            m_states[light] = f.MaximumUploadsPerHost() <= 0 || f.MaximumUploadsTotal() <= 0
                                  ? StateOff
                                  : StateIdle;
        break;
    }
    case LightDownloads: {
        const int running = f.DownloadCount();
        if (running > 0)
            m_states[light] = running >= f.MaximumDownloadsTotal() ? StateFull : StateActive;
        else
            m_states[light] = f.MaximumDownloadsTotal() <= 0 ? StateOff : StateIdle;
        break;
    }
    case LightIncoming:
        m_states[light] = f.IncomingConnections() > 0 ? StateActive
                          : f.AllowIncoming()         ? StateWaiting
                                                      : StateOff;
        break;
    case LightNetwork: {
        const int established = f.ConnectionsEstablished();
        const int maximum = f.MaximumConnections();
        // With a maximum of 8, 8 or more connections are full, 4 to 7 active, and fewer waiting or
        // off. The halving rounds down, so 3 of 7 is enough for active.
        if (established >= maximum) {
            m_states[light] = StateFull;
            emit searchGoodWritten(true);
        } else if (established >= maximum / 2) {
            // Unlike the direct assignments, this call also clears the flash mark and emits
            // lightsChanged itself; the other branches leave the signal to UpdateIcons.
            SetIconStatus(LightNetwork, StateActive, 0);
            emit searchGoodWritten(true);
        } else {
            m_states[light] = f.AllowIncoming() || f.AutoConnect() ? StateWaiting : StateOff;
            emit searchGoodWritten(false);
        }
        break;
    }
    case LightOutgoing:
        // A live connection wins over the setting: AutoConnect matters only while there are no
        // outgoing connections.
        m_states[light] = f.OutgoingConnections() > 0 ? StateActive
                          : f.AutoConnect()           ? StateWaiting
                                                      : StateOff;
        break;
    default:
        break;
    }
}
